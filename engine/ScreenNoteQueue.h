#pragma once

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>

/** Notes played on screen (the editor's "Play" button and the space bar), for a user without a
    MIDI keyboard. The message thread queues them; the audio thread adds them at the start of its
    next block's MIDI, where they count like any key: Loop on Hold, velocity and the sidechain
    trigger see no difference. One writer and one reader, lock-free; nothing allocates. */
class ScreenNoteQueue
{
public:
    static constexpr int capacity = 64;

    /** Message thread: queues a note-on (velocity 1..127) or, with velocity 0, a note-off, on
        MIDI channel 1. False, and nothing queued, when the queue is full. */
    bool push (int note, int velocity) noexcept;

    /** Audio thread: moves every queued note into midi at sample 0, in the order played. */
    void drainInto (juce::MidiBuffer& midi) noexcept;

private:
    struct Note
    {
        juce::uint8 number = 0, velocity = 0;
    };

    juce::AbstractFifo fifo{ capacity };
    std::array<Note, capacity> notes{};
};
