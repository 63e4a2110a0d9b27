# Test sources for library/.
target_sources (thudcraft_engine_tests PRIVATE
    library/KickRendererTests.cpp
    library/LibraryFolderTests.cpp
    library/LibraryTestSupport.cpp
    library/RandomSamplesTests.cpp
    library/SampleCategoriesTests.cpp
    library/SettingsFilesTests.cpp
    library/StarterKitTests.cpp)
