#pragma once

#include <deque>

#include "ProcessorState.h"

/** Undo and redo for the whole kick, by values: each step holds the kick (ThudcraftAudioProcessor::kick:
    every layer's sample, shared in memory, parameters, envelope, markers and chain, the master
    knobs and chain, the play settings), the preset path and the layer locks. A step is recorded
    when the value differs from the last one known (compared with ==); undo hands the value back
    (setKick), so no file is read again.

    The editor records a step when an edit of its own has ended (record); a change from outside
    it, such as host automation, is taken in without a step (takeInChanges), so undo never
    reverts it on its own. At most maxSteps steps are kept either way, and what they hold (the
    values and their samples, a sample shared by many counted once) takes at most maxBytes; the
    oldest go first. The processor's session (KickSession) owns it, so that the steps outlive a
    closed editor. Message thread only. */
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

    [[nodiscard]] bool canUndo() const noexcept { return !undoStack.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return !redoStack.empty(); }
    [[nodiscard]] int undoSteps() const noexcept { return (int) undoStack.size(); }

    /** The memory the undo steps hold, as the bound counts it. */
    [[nodiscard]] size_t bytesHeld() const;

private:
    /** What one step brings back. */
    struct Step
    {
        Kick kick;
        juce::String presetPath;
        std::array<bool, Layer::numLayers> lockedLayers{};

        bool operator== (const Step& other) const
        {
            return kick == other.kick && presetPath == other.presetPath && lockedLayers == other.lockedLayers;
        }
    };

    [[nodiscard]] Step snapshot() const;
    /** Brings back the newest kick of from, keeping the kick left behind in to. */
    bool step (std::deque<Step>& from, std::deque<Step>& to);
    void restore (const Step& step);
    void keepWithinBounds();

    ThudcraftAudioProcessor& processor;
    ProcessorState::SessionPart& session;
    Step current;
    std::deque<Step> undoStack, redoStack; // the steps undo and redo bring back, newest last
};
