#pragma once

#include <juce_dsp/juce_dsp.h>

#include "EffectParamInfo.h"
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

    /** Sets a CompressorParam (threshold, ratio, attack, release, make-up), clamped to its row's
        range. A value that is not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;

    float thresholdDb = effectParamDefault (CompressorParam::thresholdDb);
    float ratio = effectParamDefault (CompressorParam::ratio);
    float attackMs = effectParamDefault (CompressorParam::attackMs);
    float releaseMs = effectParamDefault (CompressorParam::releaseMs);
    float makeupDb = effectParamDefault (CompressorParam::makeupDb);
    juce::dsp::Compressor<float> compressor;
};
