/*
 * Wraps JUCE's compressor and adds a makeup gain after it. The settings are kept in fields as well
 * as passed to the compressor, so prepare can apply them again at a new sample rate. setParameter
 * may change them between blocks without a new prepare.
 */
#include "CompressorFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float minThresholdDb = -60.0f;
constexpr float maxThresholdDb = 0.0f;
constexpr float minRatio = 1.0f;
constexpr float maxRatio = 20.0f;
constexpr float minAttackMs = 0.1f;
constexpr float maxAttackMs = 200.0f;
constexpr float minReleaseMs = 10.0f;
constexpr float maxReleaseMs = 1000.0f;
constexpr float minMakeupDb = 0.0f;
constexpr float maxMakeupDb = 24.0f;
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
    // The block size is raised to at least 1. Two channels are prepared, the most that process
    // passes on.
    compressor.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) maxCompressorChannels });
    reset();
}

void CompressorFx::reset()
{
    compressor.reset();
}

// Works in place on the first two channels; further ones stay untouched, without compression or
// makeup.
void CompressorFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The envelopes are per channel; a one-channel block uses the first only.
    juce::dsp::AudioBlock<float> block (channels, (size_t) std::min (numChannels, maxCompressorChannels), (size_t) numSamples);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Applied after compression, so it does not alter the level the compressor measures. 6 dB
    // multiplies by about 2; at 0 dB the gain would be 1 and the step is skipped.
    if (makeupDb > 0.0f)
        block.multiplyBy (juce::Decibels::decibelsToGain (makeupDb));
}

void CompressorFx::setParameter (int index, float value)
{
    // NaN would pass std::clamp unchanged and reach the compressor's calculations.
    if (std::isnan (value))
        return;

    switch (index)
    {
        case 0:
            thresholdDb = std::clamp (value, minThresholdDb, maxThresholdDb);
            compressor.setThreshold (thresholdDb);
            break;
        case 1:
            ratio = std::clamp (value, minRatio, maxRatio);
            compressor.setRatio (ratio);
            break;
        case 2:
            attackMs = std::clamp (value, minAttackMs, maxAttackMs);
            compressor.setAttack (attackMs);
            break;
        case 3:
            releaseMs = std::clamp (value, minReleaseMs, maxReleaseMs);
            compressor.setRelease (releaseMs);
            break;
        // Makeup is not a compressor setting; process reads the field at the next block.
        case 4: makeupDb = std::clamp (value, minMakeupDb, maxMakeupDb); break;
        default: break;
    }
}
