/*
 * Turns each sample into a saturated one with tanh, then runs the block through a low-pass filter
 * and scales it, all in place. Drive and output gain are read afresh for each block, while the
 * tone reaches the filter only through applyTone, which both prepare and setParameter call.
 */
#include "DistortionFx.h"

#include <algorithm>
#include <cmath>

#include "FilterFx.h"

namespace
{
constexpr float minDrive = 1.0f;
constexpr float maxDrive = 40.0f;
constexpr float minToneHz = 500.0f;
constexpr float maxToneHz = 18000.0f;
constexpr float minOutputDb = -24.0f;
constexpr float maxOutputDb = 24.0f;
constexpr float smallestNormaliser = 0.000001f;
constexpr int maxFilterChannels = 2;
} // namespace

DistortionFx::DistortionFx()
{
    // juce::dsp::StateVariableTPTFilter keeps state for a single channel until prepared;
    // preparing here lets an effect that runs before its chain prepares it work at the default rate.
    prepare (defaultSampleRateHz, defaultMaxBlockSize);
}

void DistortionFx::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    toneFilter.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) maxFilterChannels });
    toneFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    // The cutoff limit depends on the rate, so the tone is worked out again once the new rate is
    // stored and the filter has been prepared with it.
    applyTone();
    reset();
}

void DistortionFx::reset()
{
    toneFilter.reset();
}

void DistortionFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Dividing by this keeps an input of 1 at 1. With drive 6, a sample of 0.5 becomes tanh (3) /
    // tanh (6), about 0.995.
    const auto norm = std::tanh (drive);
    const auto gain = juce::Decibels::decibelsToGain (outputDb);
    const auto channelsToFilter = std::min (numChannels, maxFilterChannels);

    for (int channel = 0; channel < channelsToFilter; ++channel)
    {
        auto* samples = channels[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            auto y = std::tanh (samples[i] * drive);

            if (norm > smallestNormaliser)
                y /= norm;

            samples[i] = y;
        }
    }

    // The filter keeps state for two channels; a one-channel block runs on the first.
    juce::dsp::AudioBlock<float> block (channels, (size_t) channelsToFilter, (size_t) numSamples);
    toneFilter.process (juce::dsp::ProcessContextReplacing<float> (block));
    block.multiplyBy (gain);
}

void DistortionFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    switch (index)
    {
        case 0: drive = std::clamp (value, minDrive, maxDrive); break;
        case 1:
            toneHz = std::clamp (value, minToneHz, maxToneHz);
            applyTone();
            break;
        case 2: outputDb = std::clamp (value, minOutputDb, maxOutputDb); break;
        default: break;
    }
}

void DistortionFx::applyTone() noexcept
{
    // toneHz keeps the wanted value and only the filter gets the limited one: 18000 Hz at a rate
    // of 22050 Hz runs at 10804.5 Hz, and a later prepare at a higher rate restores the full
    // 18000.
    toneFilter.setCutoffFrequency (FilterFx::cutoffForRate (toneHz, sampleRate));
}
