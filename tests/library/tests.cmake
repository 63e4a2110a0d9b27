# Test sources for library/.
target_sources (thudcraft_engine_tests PRIVATE
    library/BackgroundJobTests.cpp
    library/HostileLibraryTests.cpp
    library/KickExportTests.cpp
    library/KickJobsTests.cpp
    library/KickSessionTests.cpp
    library/KickTunerTests.cpp
    library/LibraryTestSupport.cpp
    library/RandomSamplesTests.cpp
    library/StarterKitTests.cpp
    library/StarterKitVoicingTests.cpp)
