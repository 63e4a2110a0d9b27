# The VST3 and LV2 plug-ins are built from patched copies of some of Debian's JUCE plug-in client
# files; JUCE's installed files stay untouched. Configuring copies each file into the build tree,
# applies its patch from cmake/ without fuzz and fails when a patch no longer applies (another
# JUCE), so that the fix is looked at again rather than silently lost.
#
# - VST3/juce_VST3_Wrapper.cpp (juce-vst3-wrapper.patch): JUCE 7.0.5's wrapper calls the host's
#   restartComponent synchronously from inside a state call: from
#   IEditController::setComponentState always, and from the component's setState whenever the
#   processor announces a change (updateHostDisplay, through ComponentRestarter, which runs at
#   once on the message thread). A host that holds a lock around the state call and takes it
#   again in restartComponent (Ardour 7 loading a VST3 preset) waits for itself for good. The
#   patch sends those restarts asynchronously, once the call has returned, with the same flags;
#   every other restart is sent as before.
# - utility/juce_LinuxMessageThread.h (juce-linux-message-thread.patch): the message thread a
#   plug-in runs for itself while the host drives no JUCE loop looks for messages every
#   millisecond, so an idle instance wakes about a thousand times a second. The patched thread
#   sleeps until the run loop's descriptors have something to read, and stop() wakes it. Both
#   wrappers are compiled against this copy: the VST3 wrapper finds it as its
#   "../utility/juce_LinuxMessageThread.h" beside the copy, the LV2 client's include is patched
#   to the same (juce-lv2-client.patch).

# thudcraft_copy_patched_juce_file (ORIGINAL PATCH COPY): writes COPY, the JUCE file ORIGINAL
# with Unix line endings and cmake/PATCH applied; fails the configure when the patch does not apply.
function (thudcraft_copy_patched_juce_file original patch copy)
    set (patch_file "${PROJECT_SOURCE_DIR}/cmake/${patch}")
    find_program (THUDCRAFT_PATCH patch REQUIRED)
    # JUCE's files have Windows line endings and the patches Unix ones.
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
        message (FATAL_ERROR "cmake/${patch} no longer applies to ${original}:\n${patch_output}")
    endif()
    # Rewritten only when it changed, so that configuring again rebuilds nothing.
    file (COPY_FILE "${copy}.new" "${copy}" ONLY_IF_DIFFERENT)
    file (REMOVE "${copy}.new")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")
endfunction()

# thudcraft_use_patched_plugin_client (FORMAT WRAPPER PATCH): makes JUCE's
# juce_audio_plugin_client_FORMAT target compile a copy of its wrapper FORMAT/WRAPPER patched with
# cmake/PATCH, beside the patched message thread, in place of the module's own wrapper source.
function (thudcraft_use_patched_plugin_client format wrapper patch)
    set (wrapper_target juce_audio_plugin_client_${format})
    set (wrapper_source "juce_audio_plugin_client_${format}.cpp")
    get_target_property (sources ${wrapper_target} INTERFACE_SOURCES)
    list (FILTER sources INCLUDE REGEX "/${wrapper_source}$")
    list (LENGTH sources found)
    if (NOT found EQUAL 1)
        message (FATAL_ERROR "JUCE's ${wrapper_target} does not compile one ${wrapper_source}")
    endif()
    get_filename_component (client_dir "${sources}" DIRECTORY)
    set (copy_dir "${CMAKE_CURRENT_BINARY_DIR}/patched-juce-plugin-client")

    thudcraft_copy_patched_juce_file ("${client_dir}/utility/juce_LinuxMessageThread.h"
                                      juce-linux-message-thread.patch
                                      "${copy_dir}/utility/juce_LinuxMessageThread.h")
    thudcraft_copy_patched_juce_file ("${client_dir}/${format}/${wrapper}" ${patch}
                                      "${copy_dir}/${format}/${wrapper}")

    # The wrapper's own source does nothing but include FORMAT/WRAPPER.
    file (CONFIGURE OUTPUT "${copy_dir}/${wrapper_source}"
          CONTENT "#include \"${format}/${wrapper}\"\n" @ONLY)
    get_target_property (all_sources ${wrapper_target} INTERFACE_SOURCES)
    list (TRANSFORM all_sources REPLACE ".*/${wrapper_source}$" "${copy_dir}/${wrapper_source}")
    set_target_properties (${wrapper_target} PROPERTIES INTERFACE_SOURCES "${all_sources}")
    # The copy includes its neighbours as "../utility/...": those not patched are found beside
    # the original.
    target_compile_options (${wrapper_target} INTERFACE "-iquote${client_dir}/${format}")
endfunction()
