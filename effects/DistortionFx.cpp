/*
 * Shapes up to two channels with tanh, then low-passes and scales them as one block. process reads
 * the drive and output gain from their fields, but the tone lives in the filter, so applyTone has
 * to run whenever the tone setting or the sample rate changes.
 */
#include "DistortionFx.h"

#include <algorithm>
#include <cmath>

#include "FilterFx.h"

namespace
{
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
    // Comes after the new rate is stored and given to the filter, because the permitted cutoff
    // depends on that rate.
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

    // Dividing by this maps an input of 1 back to 1. At drive 6, an input of 0.5 becomes tanh (3)
    // / tanh (6), about 0.995; at drive 1 it becomes about 0.61.
    const auto norm = std::tanh (drive);
    const auto gain = juce::Decibels::decibelsToGain (outputDb);
    const auto channelsToFilter = std::min (numChannels, maxFilterChannels);

    for (int channel = 0; channel < channelsToFilter; ++channel)
    {
        auto* samples = channels[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            auto y = std::tanh (samples[i] * drive);

            // Keeps a drive close to 0 from dividing by almost nothing.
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

    using Param = DistortionParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::drive: drive = clampEffectParam (param, value); break;
        case Param::toneHz:
            toneHz = clampEffectParam (param, value);
            applyTone();
            break;
        case Param::outputDb: outputDb = clampEffectParam (param, value); break;
        default: break;
    }
}

void DistortionFx::applyTone() noexcept
{
    // The cutoff is held below the Nyquist frequency: a tone of 18000 Hz at a rate of 22050 Hz is
    // set to about 10804 Hz.
    toneFilter.setCutoffFrequency (FilterFx::cutoffForRate (toneHz, sampleRate));
}
