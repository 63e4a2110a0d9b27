/*
 * Passes notes between two threads through a juce::AbstractFifo, which hands out indices into the
 * notes array. The scope objects move the fifo on only when they are destroyed, after the notes
 * have been written or read.
 */
#include "ScreenNoteQueue.h"

bool ScreenNoteQueue::push (int note, int velocity) noexcept
{
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;

    // The single index claimed may come in either block. A negative velocity is clamped to 0 and
    // so becomes a note-off.
    notes[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = {
        (juce::uint8) juce::jlimit (0, 127, note), (juce::uint8) juce::jlimit (0, 127, velocity)
    };
    return true;
}

void ScreenNoteQueue::drainInto (juce::MidiBuffer& midi) noexcept
{
    const auto scope = fifo.read (fifo.getNumReady());

    scope.forEach (
        [&] (int index)
        {
            const auto& note = notes[(size_t) index];
            midi.addEvent (note.velocity > 0 ? juce::MidiMessage::noteOn (1, note.number, note.velocity)
                                             : juce::MidiMessage::noteOff (1, note.number),
                           0);
        });
}
