#pragma once

#include <juce_dsp/juce_dsp.h>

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

    /** 0 type (rounded: 0 low-pass, 1 band-pass, 2 high-pass), 1 cutoff (20..20000 Hz),
        2 resonance (0.1..10). A value that is not a number is ignored. */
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
    static constexpr int defaultType = 0;
    static constexpr float defaultCutoffHz = 1000.0f;
    static constexpr float defaultResonance = 0.707f;

    double sampleRate = defaultSampleRateHz;
    int type = defaultType;
    float cutoffHz = defaultCutoffHz;
    float resonance = defaultResonance;
    juce::dsp::StateVariableTPTFilter<float> filter;
};
