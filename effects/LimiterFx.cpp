#include "LimiterFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float minThresholdDb = -24.0f;
constexpr float maxThresholdDb = 0.0f;
constexpr float minReleaseMs = 1.0f;
constexpr float maxReleaseMs = 500.0f;
constexpr int maxLimiterChannels = 2;
} // namespace

LimiterFx::LimiterFx()
{
    // juce::dsp::Limiter keeps no envelopes and a silent output gain until prepared; preparing
    // here lets an effect that runs before its chain prepares it work at the default rate.
    prepare (defaultSampleRateHz, defaultMaxBlockSize);
}

void LimiterFx::prepare (double sampleRate, int maxBlockSize)
{
    // Settings first: preparing ends with a reset, which sets the output gain without a ramp.
    limiter.setThreshold (thresholdDb);
    limiter.setRelease (releaseMs);
    limiter.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) maxLimiterChannels });
    reset();
}

void LimiterFx::reset()
{
    limiter.reset();
}

void LimiterFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The envelopes are per channel and the output gain is shared; a one-channel block uses
    // the first envelopes only.
    juce::dsp::AudioBlock<float> block (channels, (size_t) std::min (numChannels, maxLimiterChannels), (size_t) numSamples);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void LimiterFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    switch (index)
    {
        case 0:
            thresholdDb = std::clamp (value, minThresholdDb, maxThresholdDb);
            limiter.setThreshold (thresholdDb);
            break;
        case 1:
            releaseMs = std::clamp (value, minReleaseMs, maxReleaseMs);
            limiter.setRelease (releaseMs);
            break;
        default: break;
    }
}
