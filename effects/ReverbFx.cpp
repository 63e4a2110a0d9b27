#include "ReverbFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float wetLevel = 1.0f;
constexpr float dryLevel = 0.0f;
constexpr float freezeOff = 0.0f;
constexpr int maxReverbChannels = 2;
// juce::Reverb truncates its shortest all-pass (225 samples at 44.1 kHz) to the rate; below
// this rate it would have no samples and the reverb would divide by zero.
constexpr double lowestReverbRateHz = 196.0;
} // namespace

ReverbFx::ReverbFx()
{
    prepare (defaultSampleRateHz, defaultMaxBlockSize);
}

void ReverbFx::prepare (double sampleRate, int maxBlockSize)
{
    // Parameters before the rate: setting the rate ends juce::Reverb's 10 ms parameter ramps, so
    // a new reverb starts wet-only instead of ramping down from juce::Reverb's own dry level.
    applyParameters();
    reverb.prepare ({ std::max (sampleRate, lowestReverbRateHz), (juce::uint32) std::max (1, maxBlockSize),
                      (juce::uint32) maxReverbChannels });
    reset();
}

void ReverbFx::reset()
{
    reverb.reset();
}

void ReverbFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // juce::dsp::Reverb runs processMono on a one-channel block (the left comb and all-pass
    // filters) and processStereo on a two-channel block.
    juce::dsp::AudioBlock<float> block (channels, (size_t) std::min (numChannels, maxReverbChannels), (size_t) numSamples);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void ReverbFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = ReverbParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::roomSize: roomSize = clampEffectParam (param, value); break;
        case Param::damping: damping = clampEffectParam (param, value); break;
        case Param::width: width = clampEffectParam (param, value); break;
        default: break;
    }

    applyParameters();
}

void ReverbFx::applyParameters() noexcept
{
    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = wetLevel;
    parameters.dryLevel = dryLevel;
    parameters.width = width;
    parameters.freezeMode = freezeOff;
    reverb.setParameters (parameters);
}
