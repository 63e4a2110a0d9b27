#pragma once

#include <juce_dsp/juce_dsp.h>

#include "EffectParamInfo.h"
#include "IEffect.h"

/** Waveshaping saturation: every sample becomes tanh (x * drive) / tanh (drive), so full scale
    stays full scale whatever the drive; then a tone low-pass (a topology-preserving-transform
    state-variable filter at the default resonance of 1/sqrt 2) and an output gain. */
class DistortionFx final : public IEffect
{
public:
    /** Holds the default drive, tone and output at 44.1 kHz until prepared. */
    DistortionFx();

    /** Prepares the tone filter for two channels at this rate, applies the tone and resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the tone filter's state. */
    void reset() override;

    /** Shapes, tone-filters and scales the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a DistortionParam (drive factor, tone low-pass cutoff in Hz, output in dB) clamped to
        its row's range. A value that is not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    void applyTone() noexcept;

    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;

    double sampleRate = defaultSampleRateHz;
    float drive = effectParamDefault (DistortionParam::drive);
    float toneHz = effectParamDefault (DistortionParam::toneHz);
    float outputDb = effectParamDefault (DistortionParam::outputDb);
    juce::dsp::StateVariableTPTFilter<float> toneFilter;
};
