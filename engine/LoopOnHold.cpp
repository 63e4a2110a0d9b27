#include "LoopOnHold.h"

#include <cmath>

namespace
{
constexpr double fallbackRate = 44100.0;
constexpr double gridTolerancePpq = 0.000001;
constexpr int retriggerChannel = 1;

int64_t periodSamples (double sampleRate, double tempoBpm) noexcept
{
    return std::max<int64_t> (1, (int64_t) (sampleRate * 60.0 / std::max (tempoBpm, (double) LoopOnHold::minTempoBpm)));
}

juce::uint8 retriggerVelocity (float heldVelocity) noexcept
{
    // Halves go to even, like the velocity a host would have sent.
    const auto v = std::nearbyint (heldVelocity * 127.0f);
    return (juce::uint8) juce::jlimit (1, 127, (int) v);
}
} // namespace

void LoopOnHold::stopHold() noexcept
{
    loopRunning = false;
    heldNoteCount = 0;
    samplesToNextTrigger = -1;
}

void LoopOnHold::trackHeldNotes (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOn())
        {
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
    const auto next = anchor + beatsAhead * beat;

    return (int64_t) std::max (0.0, (next - *ppq) * sampleRate * 60.0 / *bpm);
}

void LoopOnHold::loopPass (juce::MidiBuffer& midi, int numSamples, double sampleRate, juce::AudioPlayHead* playHead)
{
    if (!loopOnHold)
    {
        stopHold();
        return;
    }

    trackHeldNotes (midi);

    if (!loopRunning || heldNoteCount <= 0 || numSamples <= 0)
        return;

    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackRate;
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    const auto hostBeat = position.hasValue() ? offsetToHostBeat (*position, rate) : std::nullopt;

    double tempo = loopBpm;
    if (position.hasValue() && position->getBpm().hasValue() && *position->getBpm() > 0.0)
        tempo = *position->getBpm();

    if (!hostBeat && samplesToNextTrigger < 0)
        samplesToNextTrigger = periodSamples (rate, tempo);

    const auto offset = hostBeat ? *hostBeat : samplesToNextTrigger;

    if (offset < numSamples)
    {
        const auto at = (int) juce::jlimit<int64_t> (0, numSamples - 1, offset);
        midi.addEvent (juce::MidiMessage::noteOn (retriggerChannel, heldNote, retriggerVelocity (heldVelocity)), at);

        // Counted from this retrigger, so the beat does not drift by the rest of the block.
        if (!hostBeat)
            samplesToNextTrigger = std::max<int64_t> (0, offset + periodSamples (rate, tempo) - numSamples);
    }
    else if (!hostBeat)
    {
        samplesToNextTrigger -= numSamples;
    }
}
