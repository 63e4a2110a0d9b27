/*
 * Finds the sample of a block at which a held key's note sounds again. beginBlock fixes the tempo
 * and, if the host gives a grid, the offset of its next beat; retriggerWithin then uses that
 * offset or a running countdown, which endBlock carries into the next block. Spans must come in
 * rising order, because cursor only moves forward within a block.
 */
#include "LoopOnHold.h"

#include <cmath>

namespace
{
constexpr double fallbackRate = 44100.0;
constexpr double gridTolerancePpq = 0.000001;
constexpr int retriggerChannel = 1;

int64_t periodSamples (double sampleRate, double tempoBpm) noexcept
{
    // 44100 Hz at 150 BPM gives 17640 samples. The tempo floor rules out a division by zero.
    return std::max<int64_t> (1, (int64_t) (sampleRate * 60.0 / std::max (tempoBpm, (double) LoopOnHold::minTempoBpm)));
}

juce::uint8 retriggerVelocity (float heldVelocity) noexcept
{
    // Halves go to even, like the velocity a host would have sent.
    const auto v = std::nearbyint (heldVelocity * 127.0f);
    // Velocity 0.5 gives 63.5, rounded to 64. The lower limit is 1 because a note-on of velocity 0
    // means note-off.
    return (juce::uint8) juce::jlimit (1, 127, (int) v);
}
} // namespace

void LoopOnHold::stopHold() noexcept
{
    loopRunning = false;
    heldNoteCount = 0;
    samplesToNextTrigger = -1;
}

void LoopOnHold::noteEvent (const juce::MidiMessage& message) noexcept
{
    if (!loopOnHold)
        return;

    if (message.isNoteOn())
    {
        // Further keys only raise the count, so the loop keeps the first key's note even if that
        // key is released before the others.
        if (heldNoteCount == 0)
        {
            heldNote = message.getNoteNumber();
            heldVelocity = message.getFloatVelocity();
            loopRunning = true;
            samplesToNextTrigger = -1;
        }

        ++heldNoteCount;
    }
    else if (message.isNoteOff())
    {
        heldNoteCount = std::max (0, heldNoteCount - 1);

        if (heldNoteCount == 0)
            loopRunning = false;
    }
}

std::optional<int64_t> LoopOnHold::offsetToHostBeat (const juce::AudioPlayHead::PositionInfo& position, double sampleRate)
{
    const auto bpm = position.getBpm();
    const auto ppq = position.getPpqPosition();

    if (!bpm.hasValue() || *bpm <= 0.0 || !ppq.hasValue())
        return std::nullopt;

    const auto signature = position.getTimeSignature();
    const auto beat = signature.hasValue() && signature->denominator > 0 ? 4.0 / signature->denominator : 1.0;

    // Without a bar start the grid is counted from the host's musical zero, where bar 1 begins,
    // so beats still fall on the host's grid.
    const auto anchor = position.getPpqPositionOfLastBarStart().orFallback (0.0);
    const auto beatsAhead = std::max (1.0, std::ceil ((*ppq + gridTolerancePpq - anchor) / beat));
    // With a bar start at 4, a position of 5.25 and a beat of 1, this gives 6; at 120 BPM and
    // 48000 Hz the remaining 0.75 lasts 18000 samples.
    const auto next = anchor + beatsAhead * beat;

    return (int64_t) std::max (0.0, (next - *ppq) * sampleRate * 60.0 / *bpm);
}

void LoopOnHold::beginBlock (int numSamples, double sampleRate, juce::AudioPlayHead* playHead)
{
    blockLength = std::max (0, numSamples);
    cursor = 0;
    hostBeatTaken = false;
    hostBeatOffset.reset();

    if (!loopOnHold)
    {
        stopHold();
        return;
    }

    blockRate = sampleRate > 0.0 ? sampleRate : fallbackRate;
    blockTempo = loopBpm;

    if (playHead == nullptr)
        return;

    if (const auto position = playHead->getPosition())
    {
        hostBeatOffset = offsetToHostBeat (*position, blockRate);

        // A host tempo without a musical position still sets the speed of the free countdown.
        if (position->getBpm().hasValue() && *position->getBpm() > 0.0)
            blockTempo = *position->getBpm();
    }
}

void LoopOnHold::advanceTo (int position) noexcept
{
    if (position <= cursor)
        return;

    // Stopping at 0 keeps a due beat apart from -1, which means no count has started. While the
    // host gives a grid, the countdown stands still.
    if (samplesToNextTrigger >= 0 && !hostBeatOffset)
        samplesToNextTrigger = std::max<int64_t> (0, samplesToNextTrigger - (position - cursor));

    cursor = position;
}

int LoopOnHold::retriggerWithin (int start, int end) noexcept
{
    advanceTo (start);

    if (!loopOnHold || !loopRunning || heldNoteCount <= 0 || start >= end)
        return -1;

    return hostBeatOffset ? hostRetriggerWithin (start, end) : freeRetriggerWithin (start, end);
}

int LoopOnHold::hostRetriggerWithin (int start, int end) noexcept
{
    if (hostBeatTaken || *hostBeatOffset < start || *hostBeatOffset >= end)
        return -1;

    hostBeatTaken = true;
    return (int) *hostBeatOffset;
}

int LoopOnHold::freeRetriggerWithin (int start, int end) noexcept
{
    // A new hold counts its first beat from the key-down, which is where this span starts.
    if (samplesToNextTrigger < 0)
        samplesToNextTrigger = periodSamples (blockRate, blockTempo);

    if (samplesToNextTrigger >= end - start)
        return -1;

    const auto at = start + (int) samplesToNextTrigger;
    // The new period counts from the hit: with a period of 17640, a hit at 150 in a 512-sample
    // block leaves 17640 - 362 = 17278 after endBlock.
    cursor = at;
    samplesToNextTrigger = periodSamples (blockRate, blockTempo);
    return at;
}

juce::MidiMessage LoopOnHold::retriggerMessage() const noexcept
{
    return juce::MidiMessage::noteOn (retriggerChannel, heldNote, retriggerVelocity (heldVelocity));
}

void LoopOnHold::endBlock() noexcept
{
    advanceTo (blockLength);
}

void LoopOnHold::loopPass (juce::MidiBuffer& midi, int numSamples, double sampleRate, juce::AudioPlayHead* playHead)
{
    // Notes are tracked before the retrigger is added to the same buffer, so the retrigger is not
    // counted as another held key.
    for (const auto metadata : midi)
        noteEvent (metadata.getMessage());

    beginBlock (numSamples, sampleRate, playHead);

    if (const auto at = retriggerWithin (0, numSamples); at >= 0)
        midi.addEvent (retriggerMessage(), at);

    endBlock();
}
