#pragma once

#include <juce_dsp/juce_dsp.h>

#include "EffectParamInfo.h"
#include "IEffect.h"

/** A Freeverb-style reverb (juce::dsp::Reverb: eight parallel damped comb filters and four
    series all-passes per side) that outputs the reverberated signal only: stereo for a
    two-channel block, mono for a one-channel block. */
class ReverbFx final : public IEffect
{
public:
    /** Holds the default room size, damping and width at 44.1 kHz until prepared. */
    ReverbFx();

    /** Sets the reverb's rate and parameters and clears it. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the reverb's comb and all-pass filters. */
    void reset() override;

    /** Replaces one channel (mono) or two (stereo) with the reverberated signal. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a ReverbParam (room size, damping, width) clamped to its row's range. A value that is
        not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    void applyParameters() noexcept;

    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;

    float roomSize = effectParamDefault (ReverbParam::roomSize);
    float damping = effectParamDefault (ReverbParam::damping);
    float width = effectParamDefault (ReverbParam::width);
    juce::dsp::Reverb reverb;
};
