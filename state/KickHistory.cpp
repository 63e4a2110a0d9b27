#include "KickHistory.h"

#include "GuardedXmlParser.h"
#include "ProcessorState.h"

namespace
{
size_t bytesOf (const std::deque<juce::String>& snapshots)
{
    size_t bytes = 0;
    for (const auto& snapshot : snapshots)
        bytes += snapshot.getNumBytesAsUTF8();
    return bytes;
}
} // namespace

KickHistory::KickHistory (ThudcraftAudioProcessor& p, ProcessorState::SessionPart& s) :
    processor (p), session (s), current (snapshot())
{
}

juce::String KickHistory::snapshot() const
{
    return ProcessorState::createState (processor, session)->toString (juce::XmlElement::TextFormat().singleLine());
}

bool KickHistory::record()
{
    auto now = snapshot();

    if (now == current)
        return false;

    undoSnapshots.push_back (std::move (current));
    current = std::move (now);
    redoSnapshots.clear();
    keepWithinBounds();
    return true;
}

void KickHistory::takeInChanges()
{
    current = snapshot();
}

bool KickHistory::undo()
{
    return step (undoSnapshots, redoSnapshots);
}

bool KickHistory::redo()
{
    return step (redoSnapshots, undoSnapshots);
}

bool KickHistory::step (std::deque<juce::String>& from, std::deque<juce::String>& to)
{
    if (from.empty())
        return false;

    to.push_back (std::move (current));
    restore (from.back());
    from.pop_back();
    return true;
}

void KickHistory::restore (const juce::String& state)
{
    if (const auto element = GuardedXmlParser::parse (state))
        ProcessorState::restoreState (processor, session, *element);

    // What the kick holds now, which differs from the snapshot where a sample's file has gone.
    current = snapshot();
}

void KickHistory::keepWithinBounds()
{
    while (undoSnapshots.size() > (size_t) maxSteps || (undoSnapshots.size() > 1 && bytesOf (undoSnapshots) > maxBytes))
        undoSnapshots.pop_front();
}
