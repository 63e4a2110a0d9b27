#pragma once

#include <vector>

#include "EffectParamInfo.h"
#include "IEffect.h"

/** A feedback echo: one circular delay line for the first channel and one for the others, read
    at a fractional position with linear interpolation. The delay time glides towards a new
    setting with a one-pole smoother per sample (about a thousand samples), which bends the
    pitch of the echoes rather than jumping. Outputs the echoes only. */
class DelayFx final : public IEffect
{
public:
    /** Holds the default time and feedback; leaves audio unchanged until prepared. */
    DelayFx();

    /** Sizes both lines for the longest time at this rate (allocates) and starts the delay at
        the current time without a glide. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences both lines at once, whatever their length; the delay keeps its current (possibly
        gliding) value. */
    void reset() override;

    /** Replaces each channel with its echoes; leaves the audio unchanged until prepared. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a DelayParam (time in ms, feedback in %) clamped to its row's range. A value that is
        not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    [[nodiscard]] double targetDelaySamples() const noexcept;

    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr float percentPerUnit = 100.0f;

    double sampleRate = defaultSampleRateHz;
    float timeMs = effectParamDefault (DelayParam::timeMs);
    float feedback = effectParamDefault (DelayParam::feedbackPercent) / percentPerUnit;
    // Double precision: in float, the glide would stall up to a few samples short of its
    // target, where the increments fall below the spacing of floats at such delays.
    double smoothedDelaySamples = 0.0;
    int writeIndex = 0;
    bool wrapped = false; // whether every position was written since the last reset
    std::vector<float> firstLine, otherLine;
};
