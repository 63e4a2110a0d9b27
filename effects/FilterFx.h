#pragma once

#include <juce_dsp/juce_dsp.h>

#include "EffectParamInfo.h"
#include "IEffect.h"

/** A resonant 12 dB/octave filter: a topology-preserving-transform state-variable filter
    (juce::dsp::StateVariableTPTFilter) giving its low-pass, band-pass or high-pass output. */
class FilterFx final : public IEffect
{
public:
    /** Holds the default type, cutoff and resonance at 44.1 kHz until prepared. */
    FilterFx();

    /** Prepares the filter for two channels at this rate, applies the settings and resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the filter's state. */
    void reset() override;

    /** Filters the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a FilterParam clamped to its row's range: the type (rounded to a FilterResponse), the
        cutoff in Hz or the resonance. A value that is not a number is ignored. */
    void setParameter (int index, float value) override;

    /** The cutoff the filter effects give their state-variable filter for a wanted frequency:
        20 Hz below 20 Hz, else the frequency limited to 0.49 times the rate (or to 100 Hz if
        that is higher). At rates of 200 Hz or less, where that limit would reach the Nyquist
        frequency, 0.49 times the rate. */
    [[nodiscard]] static float cutoffForRate (float frequencyHz, double sampleRate) noexcept;

private:
    void applyType() noexcept;
    void applyCutoff() noexcept;
    void applyResonance() noexcept;

    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;

    double sampleRate = defaultSampleRateHz;
    int type = (int) effectParamDefault (FilterParam::type);
    float cutoffHz = effectParamDefault (FilterParam::cutoffHz);
    float resonance = effectParamDefault (FilterParam::resonance);
    juce::dsp::StateVariableTPTFilter<float> filter;
};
