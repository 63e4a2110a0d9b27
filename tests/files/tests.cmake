# Test sources for files/.
target_sources (thudcraft_engine_tests PRIVATE
    files/FileReplacementTests.cpp
    files/LibraryFolderTests.cpp
    files/SampleCategoriesTests.cpp
    files/SettingsFilesTests.cpp)
