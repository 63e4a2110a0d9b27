# Test sources for files/.
target_sources (thudcraft_engine_tests PRIVATE
    files/FileReplacementTests.cpp
    files/FolderScanTests.cpp
    files/LibraryFolderTests.cpp
    files/NumberTextTests.cpp
    files/RegularFilesTests.cpp
    files/SampleCategoriesTests.cpp
    files/ScopedFileLockTests.cpp
    files/SettingsFilesTests.cpp
    support/HostileFiles.cpp)
