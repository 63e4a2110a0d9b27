/*
 * Runs a JUCE compressor over at most two channels in place, then applies a make-up gain.
 * setParameter stores each setting and passes it straight on to the compressor, except for the
 * make-up gain, which process reads itself. prepare hands the stored settings over again, sets the
 * rate and clears the envelopes.
 */
#include "CompressorFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxCompressorChannels = 2;
} // namespace

CompressorFx::CompressorFx()
{
    // juce::dsp::Compressor keeps no envelopes until prepared; preparing here lets an effect
    // that runs before its chain prepares it work at the default rate.
    prepare (defaultSampleRateHz, defaultMaxBlockSize);
}

void CompressorFx::prepare (double sampleRate, int maxBlockSize)
{
    compressor.setThreshold (thresholdDb);
    compressor.setRatio (ratio);
    compressor.setAttack (attackMs);
    compressor.setRelease (releaseMs);
    // The block size is raised to at least 1 before the cast, since a negative one would become a
    // huge unsigned number.
    compressor.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) maxCompressorChannels });
    reset();
}

void CompressorFx::reset()
{
    compressor.reset();
}

void CompressorFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The envelopes are per channel; a one-channel block uses the first only.
    juce::dsp::AudioBlock<float> block (channels, (size_t) std::min (numChannels, maxCompressorChannels), (size_t) numSamples);
    // Input and output are the same block, so the result lands in the caller's buffers; channels
    // after the second are left as they came.
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    // The range starts at 0 dB, which is unity gain, so the multiplication is skipped there; 20 dB
    // multiplies by 10.
    if (makeupDb > 0.0f)
        block.multiplyBy (juce::Decibels::decibelsToGain (makeupDb));
}

void CompressorFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = CompressorParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::thresholdDb:
            thresholdDb = clampEffectParam (param, value);
            compressor.setThreshold (thresholdDb);
            break;
        case Param::ratio:
            ratio = clampEffectParam (param, value);
            compressor.setRatio (ratio);
            break;
        case Param::attackMs:
            attackMs = clampEffectParam (param, value);
            compressor.setAttack (attackMs);
            break;
        case Param::releaseMs:
            releaseMs = clampEffectParam (param, value);
            compressor.setRelease (releaseMs);
            break;
        case Param::makeupDb: makeupDb = clampEffectParam (param, value); break;
        default: break;
    }
}
