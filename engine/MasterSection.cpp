/*
 * Applies the master knobs to the summed kick. Controllers write into the shared MasterParams, and
 * the audio methods read the knobs afresh on each call as targets for two ramps, one for pan and
 * one for volume in dB. A span goes through effects and pan in processMaster, while
 * applyOutputGain scales it by volume and velocity. Both ramps step once per sample inside these
 * calls, so a span must pass through each of them only once. prepare has to come first, since it
 * sets the ramps' length in samples.
 */
#include "MasterSection.h"

#include <cmath>

#include "../effects/ChangeRamp.h"
#include "../effects/FxChain.h"
#include "KickParamInfo.h"

namespace
{
/** A master knob a MIDI controller sets: value = v x scale + offset for v = controller / 127. */
struct ControllerMapping
{
    int controller;
    RelaxedAtomic<float> MasterParams::*knob;
    MasterParamId param;
    float scale, offset;
};

/** A controller that sweeps a knob over its whole range, from its minimum at 0 to its maximum at 127. */
constexpr ControllerMapping sweep (int controller, RelaxedAtomic<float> MasterParams::*knob, MasterParamId param)
{
    // A knob running from -12 to 12 gets scale 24 and offset -12, so controller value 0 gives -12
    // and 127 gives 12.
    const auto& info = getKickParamInfo (param);
    return { controller, knob, param, (float) (info.maximum - info.minimum), info.minimumFloat() };
}

const ControllerMapping controllerMappings[] = {
    sweep (7, &MasterParams::volumeDb, MasterParamId::volumeDb),
    sweep (20, &MasterParams::pitchSemi, MasterParamId::pitchSemi),
    sweep (21, &MasterParams::fineCents, MasterParamId::fineCents),
    sweep (10, &MasterParams::pan, MasterParamId::pan),
    sweep (22, &MasterParams::pogoAmount, MasterParamId::pogoAmount),
    sweep (23, &MasterParams::stretchRatio, MasterParamId::stretchRatio),
    sweep (24, &MasterParams::stretchSplitMs, MasterParamId::stretchSplitMs),
};

} // namespace

MasterSection::MasterSection (MasterParams& knobsToUse, FxChain& masterChain) : knobs (knobsToUse), chain (masterChain) {}

MasterSection::~MasterSection() = default;

void MasterSection::prepare (double sampleRate) noexcept
{
    // reset ends a running ramp at its old target, so startFromRest must follow to put both ramps
    // at the knobs.
    panRamp.reset (sampleRate, changeRampSeconds);
    volumeDbRamp.reset (sampleRate, changeRampSeconds);
    startFromRest();
}

void MasterSection::startFromRest() noexcept
{
    panRamp.setCurrentAndTargetValue (knobs.pan);
    volumeDbRamp.setCurrentAndTargetValue (volumeDbKnob());
    chain.skipMixRamps();
}

void MasterSection::handleController (const juce::MidiMessage& message) noexcept
{
    if (!message.isController())
        return;

    const auto v = juce::jlimit (0.0f, 1.0f, (float) message.getControllerValue() / 127.0f);

    for (const auto& mapping : controllerMappings)
        if (mapping.controller == message.getControllerNumber())
        {
            knobs.*mapping.knob = v * mapping.scale + mapping.offset;
            // The parameter's id is the bit's index, so id 3 sets 8 and ids must stay below 32.
            // Several moves of one knob before the next take leave a single bit.
            controllerMoves.fetch_or (1u << (unsigned) mapping.param, std::memory_order_relaxed);
        }
}

std::uint32_t MasterSection::takeControllerMoves() noexcept
{
    // Reading and clearing in one step keeps a move that arrives meanwhile for the next call.
    return controllerMoves.exchange (0, std::memory_order_relaxed);
}

void MasterSection::handleControllers (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
        handleController (metadata.getMessage());
}

void MasterSection::startNote (int velocity) noexcept
{
    velocityGain = juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f);
}

void MasterSection::processMaster (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels >= 1 && numSamples >= 1)
    {
        auto* left = buffer.getWritePointer (0, start);
        // For mono, right repeats left so that both pointers are valid; applyPan gets null
        // instead, or it would scale the same samples twice.
        auto* right = numChannels > 1 ? buffer.getWritePointer (1, start) : left;
        const auto channels = std::min (numChannels, 2);

        float* pair[] = { left, right };
        chain.process (pair, channels, numSamples);

        applyPan (left, numChannels > 1 ? right : nullptr, numSamples);
    }
}

void MasterSection::applyPan (float* left, float* right, int numSamples) noexcept
{
    const float pan = knobs.pan;
    // An unchanged target leaves a running ramp alone, so calling this for every span doesn't
    // restart it.
    panRamp.setTargetValue (pan);

    if (!panRamp.isSmoothing())
    {
        // Pan only turns the far side down: 0.25 gives left 0.75 and right 1.
        if (std::abs (pan) > panOffTolerance)
        {
            juce::FloatVectorOperations::multiply (left, pan > 0.0f ? 1.0f - pan : 1.0f, numSamples);

            if (right != nullptr)
                juce::FloatVectorOperations::multiply (right, pan < 0.0f ? 1.0f + pan : 1.0f, numSamples);
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // The side is chosen per sample, so a ramp from -0.5 to 0.5 first brings right back to
        // full, then lowers left, without a jump at the centre.
        const auto now = panRamp.getNextValue();
        left[i] *= now > 0.0f ? 1.0f - now : 1.0f;

        if (right != nullptr)
            right[i] *= now < 0.0f ? 1.0f + now : 1.0f;
    }
}

float MasterSection::volumeDbKnob() const noexcept
{
    // The floor keeps the ramp's ends finite even for a knob at minus infinity.
    return std::max (silenceDb, knobs.volumeDb.get());
}

float MasterSection::gainOf (float volumeDb) noexcept
{
    // -20 dB gives 0.1, while -100 dB gives exactly 0 rather than 0.00001.
    return volumeDb > silenceDb ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f;
}

void MasterSection::applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    volumeDbRamp.setTargetValue (volumeDbKnob());

    if (!volumeDbRamp.isSmoothing())
    {
        buffer.applyGain (start, numSamples, gainOf (volumeDbRamp.getTargetValue()) * velocityGain);
        return;
    }

    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = start; i < start + numSamples; ++i)
    {
        // Taken once per frame, outside the channel loop, so all channels share one gain and the
        // ramp keeps its length.
        const auto gain = gainOf (volumeDbRamp.getNextValue()) * velocityGain;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}

void MasterSection::updateMeter (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto left = numChannels > 0 && numSamples > 0 ? buffer.getMagnitude (0, 0, numSamples) : 0.0f;
    const auto right = numChannels > 1 && numSamples > 0 ? buffer.getMagnitude (1, 0, numSamples) : left;

    meterPeakLeft.raiseTo (left);
    meterPeakRight.raiseTo (right);
    lastBlockPeakLeft = left;
    lastBlockPeakRight = right;

    // This is only ever set here, so a later quiet block leaves the sign lit until clearClip.
    if (left >= clipLevel || right >= clipLevel)
        clipped = true;
}

MasterSection::MeterPeaks MasterSection::takeMeterPeaks() noexcept
{
    return { meterPeakLeft.take(), meterPeakRight.take() };
}

MasterSection::MeterPeaks MasterSection::lastBlockPeaks() const noexcept
{
    return { lastBlockPeakLeft.get(), lastBlockPeakRight.get() };
}
