# JUCE is compiled once, into one static library that the engine, the editor, the application,
# the tests and the benchmarks all share (only the plug-in host test builds a second one, with
# hosting switched on). Include paths and module definitions are exported, so every program
# sees the same configuration.

# thudcraft_add_juce_library (NAME [DEFINITIONS...]): a static JUCE library with the settings
# every program of ours shares, plus the given module definitions.
function (thudcraft_add_juce_library name)
    add_library (${name} STATIC)

    target_link_libraries (${name}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_dsp
        PUBLIC
            PkgConfig::JUCE_SYSTEM_LIBS)

    target_compile_definitions (${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_USE_MP3AUDIOFORMAT=1
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
            ${ARGN})

    target_compile_definitions (${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories (${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)

    # GCC 12 reports -Wdangling-pointer inside JUCE; it is JUCE's code, not ours. Clang has no
    # such warning and would report the unknown option instead.
    target_compile_options (${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

    # JUCE's FLAC reader shifts negative samples left, which C++17 leaves undefined (C++20
    # defines it as the multiplication every compiler performs); UBSan would stop at every FLAC
    # file.
    if (THUDCRAFT_SANITIZE_ADDRESS)
        target_compile_options (${name} PRIVATE -fno-sanitize=shift-base)
    endif()

    # The fuzz build instruments, for libFuzzer's coverage, the modules that read, hold and render
    # what the fuzz targets feed them. The GUI, graphics, audio-device and hosting modules, which no
    # fuzz target runs, compile as in the sanitizer build of the tests, and come from the compiler
    # cache when that build ran first.
    if (THUDCRAFT_BUILD_FUZZERS)
        foreach (module juce_core juce_data_structures juce_events juce_audio_basics juce_audio_formats
                        juce_audio_processors juce_dsp)
            set_source_files_properties ("${JUCE_MODULES_DIR}/${module}/${module}.cpp"
                PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
        endforeach()
    endif()

    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

thudcraft_add_juce_library (thudcraft_juce JUCE_JACK=1)
