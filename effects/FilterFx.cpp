#include "FilterFx.h"

#include <algorithm>
#include <cmath>

namespace
{
// The lowest cutoff the filter effects give their filter, the filter effect's lowest setting.
constexpr float minCutoffHz = getEffectParamInfo (FilterParam::cutoffHz).minimumFloat();
constexpr float lowestFilterResonance = 0.05f;
constexpr double cutoffCeilingPerRate = 0.49;
constexpr double lowestCutoffCeilingHz = 100.0;
constexpr double nyquistPerRate = 0.5;
constexpr int maxFilterChannels = 2;
} // namespace

FilterFx::FilterFx()
{
    // juce::dsp::StateVariableTPTFilter keeps state for a single channel until prepared;
    // preparing here lets an effect that runs before its chain prepares it work at the default rate.
    prepare (defaultSampleRateHz, defaultMaxBlockSize);
}

float FilterFx::cutoffForRate (float frequencyHz, double rate) noexcept
{
    const auto ceiling = std::max (cutoffCeilingPerRate * rate, lowestCutoffCeilingHz);
    const auto cutoff = frequencyHz < minCutoffHz ? (double) minCutoffHz : std::min (ceiling, (double) frequencyHz);

    // At rates up to 200 Hz the 100 Hz ceiling (and up to 40 Hz the 20 Hz floor) would reach
    // the Nyquist frequency, where the filter's prewarped gain turns negative and the filter
    // runs away. Compared in float, the precision the filter checks its cutoff in.
    return (float) cutoff < (float) (nyquistPerRate * rate) ? (float) cutoff : (float) (cutoffCeilingPerRate * rate);
}

void FilterFx::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    filter.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) maxFilterChannels });
    applyType();
    applyCutoff();
    applyResonance();
    reset();
}

void FilterFx::reset()
{
    filter.reset();
}

void FilterFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The filter keeps state for two channels; a one-channel block runs on the first.
    juce::dsp::AudioBlock<float> block (channels, (size_t) std::min (numChannels, maxFilterChannels), (size_t) numSamples);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void FilterFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = FilterParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::type:
            type = (int) clampEffectParam (param, std::round (value));
            applyType();
            break;
        case Param::cutoffHz:
            cutoffHz = clampEffectParam (param, value);
            applyCutoff();
            break;
        case Param::resonance:
            resonance = clampEffectParam (param, value);
            applyResonance();
            break;
        default: break;
    }
}

void FilterFx::applyType() noexcept
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    // In the order of FilterResponse.
    static constexpr Type types[] = { Type::lowpass, Type::bandpass, Type::highpass };
    filter.setType (types[type]);
}

void FilterFx::applyCutoff() noexcept
{
    filter.setCutoffFrequency (cutoffForRate (cutoffHz, sampleRate));
}

void FilterFx::applyResonance() noexcept
{
    filter.setResonance (std::max (resonance, lowestFilterResonance));
}
