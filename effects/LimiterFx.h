#pragma once

#include <juce_dsp/juce_dsp.h>

#include "IEffect.h"

/** A brick-wall limiter (juce::dsp::Limiter: two compressor stages, a make-up gain and a hard
    clip to -1..1, so no sample ever leaves full scale). */
class LimiterFx final : public IEffect
{
public:
    /** Holds the default settings, ready to run at 44.1 kHz until prepared. */
    LimiterFx();

    /** Prepares the limiter for two channels at this rate with the settings and resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the envelopes and sets the output gain without a ramp. */
    void reset() override;

    /** Limits the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** 0 threshold (-24..0 dB), 1 release (1..500 ms). A value that is not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;
    static constexpr float defaultThresholdDb = -1.0f;
    static constexpr float defaultReleaseMs = 50.0f;

    float thresholdDb = defaultThresholdDb;
    float releaseMs = defaultReleaseMs;
    juce::dsp::Limiter<float> limiter;
};
