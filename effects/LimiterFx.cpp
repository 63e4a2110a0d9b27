#include "LimiterFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float maxReleaseMs = getEffectParamInfo (LimiterParam::releaseMs).maximumFloat();

// Below the threshold by far more than float rounding of the gain and the product (~1e-7), and
// by far less than anyone hears (0.1 %).
constexpr float ceilingMarginDb = -0.01f;

// Longer than half a period of a 50 Hz kick: the gain holds from one peak of the wave to the
// next instead of releasing in between and distorting it.
constexpr float maxHoldMs = 10.0f;

constexpr double thresholdGlideSeconds = 0.005;

double ceilingGain (float thresholdDb)
{
    return std::pow (10.0, (thresholdDb + ceilingMarginDb) / 20.0);
}

int holdSamplesFor (float releaseMs, double sampleRate)
{
    return std::max (1, (int) std::lround (std::min (releaseMs, maxHoldMs) * 0.001 * sampleRate));
}
} // namespace

LimiterFx::LimiterFx()
{
    prepare (defaultSampleRateHz, defaultMaxBlockSize);
}

void LimiterFx::prepare (double sampleRate, int /*maxBlockSize*/)
{
    sampleRateHz = sampleRate;
    // One more than the longest window: a new gain enters before the oldest leaves.
    const auto capacity = (size_t) holdSamplesFor (maxReleaseMs, sampleRate) + 1;
    windowGains.assign (capacity, 1.0);
    windowSamples.assign (capacity, 0);
    ceiling.reset (sampleRate, thresholdGlideSeconds);
    updateReleaseAndHold();
    reset();
}

void LimiterFx::reset()
{
    ceiling.setCurrentAndTargetValue (ceilingGain (thresholdDb));
    gain = 1.0;
    windowFirst = 0;
    windowCount = 0;
    sampleIndex = 0;
}

double LimiterFx::heldGain (double required) noexcept
{
    const auto capacity = windowGains.size();
    const auto at = [&] (size_t position) { return (windowFirst + position) % capacity; };

    // A gain no smaller than the new one can never be the minimum again.
    while (windowCount > 0 && windowGains[at (windowCount - 1)] >= required)
        --windowCount;

    windowGains[at (windowCount)] = required;
    windowSamples[at (windowCount)] = sampleIndex;
    ++windowCount;

    while (windowSamples[windowFirst] <= sampleIndex - holdSamples)
    {
        windowFirst = at (1);
        --windowCount;
    }

    ++sampleIndex;
    return windowGains[windowFirst];
}

double LimiterFx::nextGain (float peak) noexcept
{
    const auto ceilingNow = ceiling.getNextValue();
    const auto required = peak > ceilingNow ? ceilingNow / peak : 1.0;
    const auto released = 1.0 - (1.0 - gain) * releaseCoefficient;
    return std::min (heldGain (required), released);
}

void LimiterFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* left = channels[0];
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto peak = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        gain = nextGain (peak);
        const auto sampleGain = (float) gain;
        left[i] *= sampleGain;

        if (right != nullptr)
            right[i] *= sampleGain;
    }
}

void LimiterFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = LimiterParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::thresholdDb:
            thresholdDb = clampEffectParam (param, value);
            ceiling.setTargetValue (ceilingGain (thresholdDb));
            break;
        case Param::releaseMs:
            releaseMs = clampEffectParam (param, value);
            updateReleaseAndHold();
            break;
        default: break;
    }
}

void LimiterFx::updateReleaseAndHold()
{
    const auto releaseSamples = std::max (1.0, releaseMs * 0.001 * sampleRateHz);
    releaseCoefficient = std::exp (-1.0 / releaseSamples);
    holdSamples = holdSamplesFor (releaseMs, sampleRateHz);
}
