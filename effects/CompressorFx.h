#pragma once

#include <juce_dsp/juce_dsp.h>

#include "IEffect.h"

/** A feed-forward compressor (juce::dsp::Compressor: a peak envelope with attack and release
    ballistics per channel driving a gain above the threshold) followed by a make-up gain. */
class CompressorFx final : public IEffect
{
public:
    /** Holds the default settings, ready to run at 44.1 kHz until prepared. */
    CompressorFx();

    /** Prepares the compressor for two channels at this rate with the settings and resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the envelopes. */
    void reset() override;

    /** Compresses the first one or two channels in place, then applies the make-up gain. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** 0 threshold (-60..0 dB), 1 ratio (1..20), 2 attack (0.1..200 ms), 3 release
        (10..1000 ms), 4 make-up (0..24 dB). A value that is not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;
    static constexpr float defaultThresholdDb = -18.0f;
    static constexpr float defaultRatio = 4.0f;
    static constexpr float defaultAttackMs = 5.0f;
    static constexpr float defaultReleaseMs = 120.0f;
    static constexpr float defaultMakeupDb = 0.0f;

    float thresholdDb = defaultThresholdDb;
    float ratio = defaultRatio;
    float attackMs = defaultAttackMs;
    float releaseMs = defaultReleaseMs;
    float makeupDb = defaultMakeupDb;
    juce::dsp::Compressor<float> compressor;
};
