# Test sources for state/ and the command-line renderer.
target_sources (thudcraft_engine_tests PRIVATE
    state/StateTestSupport.cpp
    state/LayerStateXmlTests.cpp
    state/StateDocumentTests.cpp
    state/PresetFilesTests.cpp
    state/RenderCommandTests.cpp)
