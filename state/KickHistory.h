#pragma once

#include <deque>

#include "ProcessorState.h"

/** Undo and redo for the whole kick, by snapshots of its state (ProcessorState): every layer's
    parameters, sample path, envelope, markers and chain, the master knobs and chain, the preset
    path and the settings a session keeps. Samples come back from their files.

    The editor records a step when an edit of its own has ended (record); a change from outside
    it, such as host automation, is taken in without a step (takeInChanges), so undo never
    reverts it on its own. At most maxSteps steps are kept either way, and their snapshots take at
    most maxBytes together; the oldest go first. The processor's session (KickSession) owns it, so
    that the steps outlive a closed editor. Message thread only. */
class KickHistory
{
public:
    static constexpr int maxSteps = 200;
    static constexpr size_t maxBytes = 64 * 1024 * 1024;

    /** The history of a processor's kick and its session's preset path and locks. */
    KickHistory (ThudcraftAudioProcessor& processor, ProcessorState::SessionPart& session);

    /** Records a step when the kick differs from the last one known; returns whether it did. A
        new step forgets what could be redone. */
    bool record();

    /** Takes the kick as it is now as the last one known, without a step. */
    void takeInChanges();

    /** Brings back the kick before the last step; false when there is none. */
    bool undo();

    /** Brings back the kick the last undo left; false when there is none. */
    bool redo();

    [[nodiscard]] bool canUndo() const noexcept { return !undoSnapshots.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return !redoSnapshots.empty(); }
    [[nodiscard]] int undoSteps() const noexcept { return (int) undoSnapshots.size(); }

private:
    [[nodiscard]] juce::String snapshot() const;
    /** Brings back the newest kick of from, keeping the kick left behind in to. */
    bool step (std::deque<juce::String>& from, std::deque<juce::String>& to);
    void restore (const juce::String& state);
    void keepWithinBounds();

    ThudcraftAudioProcessor& processor;
    ProcessorState::SessionPart& session;
    juce::String current;
    std::deque<juce::String> undoSnapshots, redoSnapshots;
};
