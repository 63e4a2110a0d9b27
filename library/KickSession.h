#pragma once

#include <functional>
#include <memory>

#include "../state/KickHistory.h"
#include "../state/ProcessorState.h"
#include "KickJobs.h"

/** What a user works on with one processor besides its sound: the preset the kick came from and
    its name, the layer locks, the linked library, the undo history and the long jobs.

    The plug-in and the standalone make one session per processor (createProcessor), which reads
    the settings file once, when it is made; the processor's state block records the session's
    preset path and locks, and its editor works through the session. Clones, the renderer and
    private processors have none. Message thread only. */
class KickSession
{
public:
    /** Makes an editor for a processor and its session; the editor floor supplies it. */
    using EditorMaker = std::function<juce::AudioProcessorEditor*(ThudcraftAudioProcessor&, KickSession&)>;

    /** A session for a processor, with the library at a path (empty: none linked); it reads no
        file. */
    explicit KickSession (ThudcraftAudioProcessor& processor, const juce::String& libraryPath = {});

    /** A session for a processor with the library the settings file names. */
    [[nodiscard]] static std::unique_ptr<KickSession> fromSettings (ThudcraftAudioProcessor& processor);

    /** A processor with a session of its own made fromSettings, for the plug-in entry point: its
        state block holds the session's preset path and locks, and its editor is made by
        makeEditor with the session. */
    [[nodiscard]] static std::unique_ptr<ThudcraftAudioProcessor> createProcessor (EditorMaker makeEditor);

    /** The preset file the kick was last loaded from, empty for none. */
    [[nodiscard]] const juce::String& getPresetPath() const noexcept { return part.presetPath; }
    void setPresetPath (const juce::String& path) { part.presetPath = path; }

    /** The preset's name as the top bar shows it, or "No Preset". */
    [[nodiscard]] juce::String getPresetName() const;

    /** Per layer, whether RANDOM leaves its sample alone. */
    [[nodiscard]] bool isLocked (int layer) const noexcept { return part.lockedLayers[(size_t) layer]; }
    void setLocked (int layer, bool locked) noexcept { part.lockedLayers[(size_t) layer] = locked; }
    [[nodiscard]] const std::array<bool, Layer::numLayers>& getLocks() const noexcept { return part.lockedLayers; }

    /** The linked library folder, or the empty path when the stored path is not an absolute path
        to an existing directory. */
    [[nodiscard]] juce::File linkedLibrary() const { return part.linkedLibrary(); }

    /** The library path as stored, linked or not. */
    [[nodiscard]] const juce::String& getLibraryPath() const noexcept { return part.libraryPath; }

    /** Links the library at a path for this session (the settings file is written elsewhere). */
    void setLibraryPath (const juce::String& path) { part.libraryPath = path; }

    /** Undo and redo for the kick, kept while editors open and close. */
    [[nodiscard]] KickHistory& getHistory() noexcept { return history; }

    /** The long jobs (starter kits, the export, preset previews, drag-out renders), which run on
        while editors open and close; the session's destructor cancels and joins them. */
    [[nodiscard]] KickJobs& getJobs() noexcept { return jobs; }

    /** The preset path, locks and library as the state floor reads and writes them: the state
        block, the preset files. */
    [[nodiscard]] ProcessorState::SessionPart& statePart() noexcept { return part; }
    [[nodiscard]] const ProcessorState::SessionPart& statePart() const noexcept { return part; }

    /** The state block codec for a processor with this session, which must outlive its use: the
        block holds the processor's kick and the session's preset path and locks. */
    [[nodiscard]] static ThudcraftAudioProcessor::StateBlockCodec codecFor (KickSession& session);

private:
    ProcessorState::SessionPart part;
    KickHistory history;
    KickJobs jobs; // last: joined before anything else of the session goes

    JUCE_DECLARE_NON_COPYABLE (KickSession)
};
