#pragma once

#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

#include "RelaxedAtomic.h"

/** "Loop on Hold": while a key is held, retriggers the kick on every beat by adding a note-on to
    the block's MIDI. With a host tempo and position the beats follow the host's bar grid;
    otherwise a free-running countdown at the host's or the loop's own tempo. */
class LoopOnHold
{
public:
    static constexpr float minTempoBpm = 20.0f;

    /** Audio thread, before anything else reads the block's MIDI. May add one note-on. */
    void loopPass (juce::MidiBuffer& midi, int numSamples, double sampleRate, juce::AudioPlayHead* playHead);

    /** Stops any hold and clears the schedule (the offline renderer does this around a render). */
    void stopHold() noexcept;

    RelaxedAtomic<float> loopBpm{ 150.0f };
    RelaxedAtomic<bool> loopOnHold{ false };

    int heldNoteCount = 0;
    int heldNote = -1;
    float heldVelocity = 1.0f;
    bool loopRunning = false;
    int64_t samplesToNextTrigger = -1;

private:
    void trackHeldNotes (const juce::MidiBuffer& midi) noexcept;

    /** Samples from the block's start to the next beat of the host's grid, if the host gives
        a tempo and a musical position. */
    static std::optional<int64_t> offsetToHostBeat (const juce::AudioPlayHead::PositionInfo& position, double sampleRate);
};
