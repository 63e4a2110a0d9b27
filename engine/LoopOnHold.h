#pragma once

#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

#include "RelaxedAtomic.h"

/** "Loop on Hold": while a key is held, retriggers the kick on every beat. With a host tempo and
    position the beats follow the host's bar grid; otherwise a free-running countdown at the
    host's or the loop's own tempo, counted from the sample of the key-down.

    The processor walks a block from event to event: it reports each played note at its sample
    (noteEvent) and asks, for the span up to the next event, where a retrigger falls
    (retriggerWithin), so a retrigger lands on its exact sample at any block size. */
class LoopOnHold
{
public:
    static constexpr float minTempoBpm = 20.0f;

    /** Audio thread, at the start of a block: reads the host's tempo and beat position. */
    void beginBlock (int numSamples, double sampleRate, juce::AudioPlayHead* playHead);

    /** Audio thread, at a played (not retriggered) note's sample: counts the held keys. */
    void noteEvent (const juce::MidiMessage& message) noexcept;

    /** Audio thread: the sample of the block in [start, end) where the held note retriggers,
        or -1 for none in that span. Spans are asked for in order; a retrigger found restarts
        the count from its own sample. */
    [[nodiscard]] int retriggerWithin (int start, int end) noexcept;

    /** The note-on a retrigger plays: channel 1, the held note, its velocity. */
    [[nodiscard]] juce::MidiMessage retriggerMessage() const noexcept;

    /** Audio thread, at the end of a block: counts the rest of the block down. */
    void endBlock() noexcept;

    /** The block form of the above, for a caller without events in between: tracks the block's
        notes, then adds the block's retrigger, if any, to midi. */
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
    void advanceTo (int position) noexcept;
    [[nodiscard]] int hostRetriggerWithin (int start, int end) noexcept;
    [[nodiscard]] int freeRetriggerWithin (int start, int end) noexcept;

    double blockRate = 44100.0;
    double blockTempo = 150.0;
    std::optional<int64_t> hostBeatOffset; // from the block's start, when the host gives a grid
    bool hostBeatTaken = false;
    int blockLength = 0;
    int cursor = 0; // the block's sample the countdown stands at

    /** Samples from the block's start to the next beat of the host's grid, if the host gives
        a tempo and a musical position. */
    static std::optional<int64_t> offsetToHostBeat (const juce::AudioPlayHead::PositionInfo& position, double sampleRate);
};
