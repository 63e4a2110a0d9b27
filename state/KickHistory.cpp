/*
 * Moves whole-kick values between two stacks with the present one held in between. Recording
 * pushes the old present; undo and redo share one routine that swaps the roles of the stacks.
 * Those moves never raise the total number of steps, so limits are enforced only when recording.
 */
#include "KickHistory.h"

// current calls snapshot(), which reads processor and session, so both must stay declared before
// it.
KickHistory::KickHistory (ThudcraftAudioProcessor& p, ProcessorState::SessionPart& s) :
    processor (p), session (s), current (snapshot())
{
}

KickHistory::Step KickHistory::snapshot() const
{
    return { processor.kick(), session.presetPath, session.lockedLayers };
}

bool KickHistory::record()
{
    auto now = snapshot();

    if (now == current)
        return false;

    undoStack.push_back (std::move (current));
    current = std::move (now);
    redoStack.clear();
    keepWithinBounds();
    return true;
}

void KickHistory::takeInChanges()
{
    current = snapshot();
}

bool KickHistory::undo()
{
    return step (undoStack, redoStack);
}

bool KickHistory::redo()
{
    return step (redoStack, undoStack);
}

bool KickHistory::step (std::deque<Step>& from, std::deque<Step>& to)
{
    if (from.empty())
        return false;

    to.push_back (std::move (current));
    // The reference points into from, so the entry is popped only after the restore.
    restore (from.back());
    from.pop_back();
    return true;
}

void KickHistory::restore (const Step& state)
{
    // Taken before setKick, which replaces the values.
    const auto parametersBefore = processor.getHostParameters().snapshot();
    processor.setKick (state.kick);
    session.presetPath = state.presetPath;
    session.lockedLayers = state.lockedLayers;
    processor.kickReplaced (parametersBefore);
    current = snapshot(); // what the kick holds now, read back from the processor
}

size_t KickHistory::bytesHeld() const
{
    std::unordered_set<const LayerSample*> counted;
    size_t bytes = 0;

    for (const auto& kept : undoStack)
        bytes += sizeof (Step) - sizeof (Kick) + kept.kick.bytesHeld (counted);

    return bytes;
}

// The newest step stays even if it alone exceeds maxBytes.
void KickHistory::keepWithinBounds()
{
    while (undoStack.size() > (size_t) maxSteps || (undoStack.size() > 1 && bytesHeld() > maxBytes))
        undoStack.pop_front();
}
