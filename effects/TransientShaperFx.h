#pragma once

#include "EffectParamInfo.h"
#include "IEffect.h"

/** Boosts or cuts the attack and the sustain of a sound. A fast and a slow one-pole envelope
    follow the level; while the fast one is above the slow one (the sound rises) their ratio in
    dB, scaled by the attack amount, is the gain, and while it is below (the sound decays) the
    sustain amount scales it. The gain is limited to +-24 dB and smoothed over about 2 ms. */
class TransientShaperFx final : public IEffect
{
public:
    /** Holds amounts of 0 and the coefficients for 44.1 kHz until prepared. */
    TransientShaperFx();

    /** Computes the followers' coefficients for this rate and resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears both envelopes and sets the gain back to 1. */
    void reset() override;

    /** Applies one gain to every channel in place, following the channels' mean level. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a TransientShaperParam (attack or sustain amount in %) clamped to its row's range. A
        value that is not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    void computeCoefficients() noexcept;

    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr float percentPerUnit = 100.0f;

    double sampleRate = defaultSampleRateHz;
    float attackAmount = effectParamDefault (TransientShaperParam::attackPercent) / percentPerUnit;
    float sustainAmount = effectParamDefault (TransientShaperParam::sustainPercent) / percentPerUnit;
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float currentGain = 1.0f;
    float fastRise = 0.0f, fastFall = 0.0f, slowRise = 0.0f, slowFall = 0.0f, gainSmoothing = 0.0f;
};
