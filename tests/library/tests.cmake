# Test sources for library/.
target_sources (thudcraft_engine_tests PRIVATE
    library/KickExportTests.cpp
    library/LibraryTestSupport.cpp
    library/RandomSamplesTests.cpp
    library/StarterKitTests.cpp)
