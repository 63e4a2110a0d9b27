# Test sources for cli/: the command-line renderer, run in-process.
target_sources (thudcraft_engine_tests PRIVATE
    cli/RenderCommandTests.cpp)
