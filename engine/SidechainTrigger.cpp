/*
 * Marks the block's last note-on with a full-velocity trigger note, its channel, note and position
 * clamped to valid ranges.
 */
#include "SidechainTrigger.h"

void SidechainTrigger::sidechainPass (juce::MidiBuffer& midi, int numSamples, bool noteOnSeen, int lastNoteOnPosition) const
{
    if (!noteOnSeen || !sidechainEnabled || numSamples <= 0)
        return;

    const auto channel = juce::jlimit (1, 16, sidechainChannel.get());
    const auto note = juce::jlimit (0, 127, sidechainNote.get());
    const auto onAt = juce::jlimit (0, numSamples - 1, lastNoteOnPosition);
    // In a 64-sample block a note-on at 63 has its note-off at 63 too, added after it.
    const auto offAt = std::min (onAt + 1, numSamples - 1);

    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 127), onAt);
    midi.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), offAt);
}
