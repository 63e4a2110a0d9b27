#pragma once

#include <cstdint>

#include "EffectParamInfo.h"
#include "IEffect.h"

/** Amplitude quantisation and rate reduction: every downsample-th frame is rounded to a grid of
    2^bitDepth levels over -1..1 (halves away from zero) and held for the frames between. The
    frame count runs on across blocks, so the holding pattern does not restart with each block. */
class BitcrusherFx final : public IEffect
{
public:
    /** Holds the default bit depth and downsample factor. */
    BitcrusherFx() = default;

    /** Resets only: the effect does not depend on the rate. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Restarts the frame count and clears both held values. */
    void reset() override;

    /** Quantises and holds the channels in place: the first keeps its own held value, the
        others share one. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a BitcrusherParam clamped to its row's range: the bit depth (fractional depths give
        fractional level counts) or the downsample factor (then rounded). A value that is not a
        number is ignored. */
    void setParameter (int index, float value) override;

private:
    float bitDepth = effectParamDefault (BitcrusherParam::bitDepth);
    int downsample = (int) effectParamDefault (BitcrusherParam::downsample);
    // 64 bits, so the count cannot overflow however long the effect runs.
    std::int64_t frameCounter = 0;
    float heldFirst = 0.0f;
    float heldOthers = 0.0f;
};
