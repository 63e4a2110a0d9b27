#pragma once

/** One effect of a chain slot, processing one or two channels in place on the audio thread.

    Parameters arrive by the index a slot stores them at: the value of the type's parameter enum
    (CompressorParam::ratio is 1). Each effect clamps them to the ranges of its rows in
    EffectParamInfo.h; an index an effect does not use is ignored.
*/
class IEffect
{
public:
    virtual ~IEffect() = default;

    /** Prepares for a rate and the longest block process will be given; then resets. */
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;

    /** Clears all audio state (filter memories, envelopes, delay lines) and keeps the parameters. */
    virtual void reset() = 0;

    /** Processes numSamples samples of numChannels channels in place. */
    virtual void process (float* const* channels, int numChannels, int numSamples) noexcept = 0;

    /** Sets parameter index (0..5) to value, clamped by the effect. */
    virtual void setParameter (int index, float value) = 0;
};
