# Test sources for state/.
target_sources (thudcraft_engine_tests PRIVATE
    state/StateTestSupport.cpp
    state/LayerStateXmlTests.cpp
    state/StateDocumentTests.cpp
    state/FxChainXmlTests.cpp
    state/PresetFilesTests.cpp
    state/ProcessorStateTests.cpp
    state/KickHistoryTests.cpp)
