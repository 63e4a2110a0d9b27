# JUCE is compiled once, into one static library that the engine, the editor, the application,
# the tests and the benchmarks all share. Its include paths and module definitions are exported
# so every program sees the same configuration.

add_library (thudcraft_juce STATIC)

target_link_libraries (thudcraft_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        PkgConfig::JUCE_SYSTEM_LIBS)

target_compile_definitions (thudcraft_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_JACK=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_compile_definitions (thudcraft_juce INTERFACE $<TARGET_PROPERTY:thudcraft_juce,COMPILE_DEFINITIONS>)
target_include_directories (thudcraft_juce SYSTEM INTERFACE $<TARGET_PROPERTY:thudcraft_juce,INCLUDE_DIRECTORIES>)

# GCC 12 reports -Wdangling-pointer inside JUCE; it is JUCE's code, not ours. Clang has no such
# warning and would report the unknown option instead.
target_compile_options (thudcraft_juce PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# JUCE's FLAC reader shifts negative samples left, which C++17 leaves undefined (C++20 defines it
# as the multiplication every compiler performs); UBSan would stop at every FLAC file.
if (THUDCRAFT_SANITIZE_ADDRESS)
    target_compile_options (thudcraft_juce PRIVATE -fno-sanitize=shift-base)
endif()

set_target_properties (thudcraft_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
