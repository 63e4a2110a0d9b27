# The bodies of the fuzz targets, as plain functions in a library of their own: the libFuzzer
# programs call them, and the test binary replays the saved corpus and regression cases through
# them in every build. Included from fuzz/ and from the tests, whichever comes first.

if (NOT TARGET thudcraft_fuzz_bodies)
    add_library (thudcraft_fuzz_bodies STATIC
        "${CMAKE_CURRENT_LIST_DIR}/bodies/FuzzAudio.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/FuzzKick.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/FuzzScratch.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/FuzzSeeds.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/FuzzTargets.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/LibraryFilesFuzz.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/PresetReaderFuzz.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/RenderCommandFuzz.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/bodies/SampleLoaderFuzz.cpp")

    target_include_directories (thudcraft_fuzz_bodies PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
    target_link_libraries (thudcraft_fuzz_bodies PUBLIC thudcraft_render_command PRIVATE thudcraft_warnings)
endif()
