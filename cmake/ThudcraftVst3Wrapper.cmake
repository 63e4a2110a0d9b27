# The VST3 plug-in is built from a patched copy of Debian's JUCE VST3 wrapper
# (juce_VST3_Wrapper.cpp), because JUCE 7.0.5's wrapper calls the host's restartComponent
# synchronously from inside a state call: from IEditController::setComponentState always, and from
# the component's setState whenever the processor announces a change (updateHostDisplay, through
# ComponentRestarter, which runs at once on the message thread). A host that holds a lock around
# the state call and takes it again in restartComponent (Ardour 7 loading a VST3 preset) waits for
# itself for good. The patch sends those restarts asynchronously, once the call has returned,
# with the same flags; every other restart is sent as before. JUCE's installed files stay
# untouched: configuring copies the wrapper into the build tree, applies
# cmake/juce-vst3-wrapper.patch and fails when the patch no longer applies (another JUCE), so
# that the fix is looked at again rather than silently lost.

# thudcraft_use_patched_vst3_wrapper (): makes JUCE's VST3 wrapper target compile the patched
# copy in place of the module's own wrapper source.
function (thudcraft_use_patched_vst3_wrapper)
    set (wrapper_target juce_audio_plugin_client_VST3)
    get_target_property (sources ${wrapper_target} INTERFACE_SOURCES)
    list (FILTER sources INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    list (LENGTH sources found)
    if (NOT found EQUAL 1)
        message (FATAL_ERROR "JUCE's ${wrapper_target} does not compile one juce_audio_plugin_client_VST3.cpp")
    endif()
    get_filename_component (client_dir "${sources}" DIRECTORY)
    set (original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set (patch_file "${PROJECT_SOURCE_DIR}/cmake/juce-vst3-wrapper.patch")
    set (copy_dir "${CMAKE_CURRENT_BINARY_DIR}/patched-vst3-wrapper")
    set (copy "${copy_dir}/juce_VST3_Wrapper.cpp")

    find_program (THUDCRAFT_PATCH patch REQUIRED)
    # JUCE's file has Windows line endings and the patch Unix ones: the copy is made with Unix ones.
    file (READ "${original}" text)
    string (REPLACE "\r\n" "\n" text "${text}")
    file (WRITE "${copy}.new" "${text}")
    execute_process (
        COMMAND "${THUDCRAFT_PATCH}" --batch --fuzz=0 --no-backup-if-mismatch --reject-file=- --quiet
                "${copy}.new" "${patch_file}"
        RESULT_VARIABLE patched
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if (NOT patched EQUAL 0)
        message (FATAL_ERROR "cmake/juce-vst3-wrapper.patch no longer applies to ${original}:\n${patch_output}")
    endif()
    # Rewritten only when it changed, so that configuring again rebuilds nothing.
    file (COPY_FILE "${copy}.new" "${copy}" ONLY_IF_DIFFERENT)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    # The wrapper's own source does nothing but include VST3/juce_VST3_Wrapper.cpp.
    file (CONFIGURE OUTPUT "${copy_dir}/juce_audio_plugin_client_VST3.cpp"
          CONTENT "#include \"juce_VST3_Wrapper.cpp\"\n" @ONLY)
    get_target_property (all_sources ${wrapper_target} INTERFACE_SOURCES)
    list (TRANSFORM all_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$"
          "${copy_dir}/juce_audio_plugin_client_VST3.cpp")
    set_target_properties (${wrapper_target} PROPERTIES INTERFACE_SOURCES "${all_sources}")
    # The copy includes its neighbours as "../utility/...": they are found beside the original.
    target_compile_options (${wrapper_target} INTERFACE "-iquote${client_dir}/VST3")
endfunction()
