#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "ProcessorState.h"

/** The preset files of the linked sample library: saving (with a rendered preview), loading,
    stepping through a folder and the name of the current preset.

    Presets live in L/Presets (category "Basic") and its direct sub-folders, previews in
    L/Presets/.previews. The current preset is the session's presetPath, a full path that is
    empty when there is none, so that it is saved and restored with the host's state; the
    library is the session's.
    Message thread only.
*/
class PresetFiles
{
public:
    static constexpr const char* fileExtension = "tcpreset";
    static constexpr const char* presetsFolderName = "Presets";
    static constexpr const char* previewsFolderName = ".previews";
    static constexpr const char* previewSuffix = "_preview.wav";
    static constexpr const char* noPresetName = "No Preset";
    static constexpr int previewNote = 60;

    /** The presets of a processor's kick, with the preset path and library of its session. */
    PresetFiles (ThudcraftAudioProcessor& processor, ProcessorState::SessionPart& session);

    /** Saves the current kick, giving the file the preset extension when it has another one,
        then posts the preview render and onPresetsChanged to the message thread. Does not
        change the current preset. False when nothing was written. */
    bool savePresetAs (const juce::File& file);

    /** Reads a preset into the processor, applies its master knobs and makes it the current
        preset. False (and nothing changes) for anything but a regular file: an empty path, a
        missing file, a folder, a FIFO or a device. A file that the guarded parser refuses or that
        is not XML changes no layer and gives the default master knobs. */
    bool loadPreset (const juce::File& file);

    /** Applies a preset document already parsed from file (nullptr: not a document), as
        loadPreset does after parsing, and makes file the current preset. */
    void loadDocument (const juce::XmlElement* root, const juce::File& file);

    /** Loads the previous (-1) or next (+1) preset of the current preset's folder, in natural
        name order, wrapping at both ends. False when nothing was loaded. */
    bool stepPreset (int direction);

    /** Forgets the current preset. */
    void showNoPreset();

    /** Renders the kick at note 60 into the preset's preview file, now. False when no library
        is linked or the file could not be written. */
    bool renderPreview (const juce::File& presetFile);

    [[nodiscard]] const juce::String& getCurrentPresetPath() const noexcept { return session.presetPath; }

    /** The display name of the current preset, or "No Preset". */
    [[nodiscard]] juce::String getCurrentPresetName() const;

    /** L/Presets/.previews/<name>_preview.wav for a preset, whatever its category folder. */
    [[nodiscard]] static juce::File getPreviewFile (const juce::File& libraryFolder, const juce::File& presetFile);

    /** The file name without extension: the text between the last separator and the last ".",
        or the whole file name when no "." stands at least two characters after the separator. */
    [[nodiscard]] static juce::String displayName (const juce::String& fullPath);

    /** The file a save dialog's choice names: the preset extension added when another or none
        was typed. */
    [[nodiscard]] static juce::File presetFileFor (const juce::File& chosen);

    /** The existing preset a save to file would replace: the file itself, or one in the same
        folder whose name differs only in letter case (which names the same preset to the user
        and the same file on some systems). The empty path when there is none. */
    [[nodiscard]] static juce::File findPresetReplacedBy (const juce::File& file);

    /** The presets directly inside a folder (extension compared without regard to case): regular
        files only, without partial files a killed save left, sorted by file name in natural order. */
    [[nodiscard]] static juce::StringArray listPresets (const juce::File& folder);

    /** Called after a save's preview has been rendered, for the browser to rebuild its list. */
    std::function<void()> onPresetsChanged;

    /** Called when a saved preset's preview could not be written (a full disk, a read-only
        previews folder); the preset itself was saved. */
    std::function<void (const juce::File& presetFile)> onPreviewFailed;

    /** Called after a preset was loaded, for the editor to refresh its rows and name. */
    std::function<void()> onPresetLoaded;

    /** When set, a save hands the saved preset here instead of posting its preview render: the
        caller renders the preview (off the message thread) and rebuilds its lists itself. */
    std::function<void (const juce::File& presetFile)> renderPreviewLater;

    /** How work is posted to the message thread; juce::MessageManager::callAsync unless replaced. */
    std::function<void (std::function<void()>)> postToMessageThread;

private:
    [[nodiscard]] juce::File searchFolderForStep (const juce::File& presetsFolder) const;

    ThudcraftAudioProcessor& processor;
    ProcessorState::SessionPart& session;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetFiles)
    JUCE_DECLARE_NON_COPYABLE (PresetFiles)
};
