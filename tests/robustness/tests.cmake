# Bad input: damaged presets, samples and settings files, and the replay of the fuzz cases.
include ("${PROJECT_SOURCE_DIR}/fuzz/FuzzBodies.cmake")

target_sources (thudcraft_engine_tests PRIVATE
    robustness/BadListFilesTests.cpp
    robustness/BadPresetFilesTests.cpp
    robustness/BadPresetNumbersTests.cpp
    robustness/BadSampleFilesTests.cpp
    robustness/HostilePresetsTests.cpp
    robustness/KilledWritesTests.cpp
    robustness/FuzzReplayTests.cpp)

set_source_files_properties (robustness/FuzzReplayTests.cpp PROPERTIES
    COMPILE_DEFINITIONS "THUDCRAFT_FUZZ_FOLDER=\"${PROJECT_SOURCE_DIR}/fuzz\"")

target_link_libraries (thudcraft_engine_tests PRIVATE thudcraft_fuzz_bodies)

# The killed-export test runs the real command-line program.
set_property (SOURCE robustness/KilledWritesTests.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS "THUDCRAFT_RENDER_PROGRAM=\"$<TARGET_FILE:thudcraft-render>\"")
add_dependencies (thudcraft_engine_tests thudcraft-render)
