#include "DelayFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double millisecondsPerSecond = 1000.0;
// A little longer than the longest time, so its read position and the one after it always
// hold audio.
constexpr double delayLineSeconds = 2.05;
static_assert (delayLineSeconds * millisecondsPerSecond > getEffectParamInfo (DelayParam::timeMs).maximum,
               "the line holds the longest time");
constexpr int delayLinePaddingSamples = 8;
constexpr double delayGlidePerSample = 0.001;
} // namespace

DelayFx::DelayFx() : smoothedDelaySamples (targetDelaySamples()) {}

void DelayFx::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    const auto length = (size_t) std::ceil (delayLineSeconds * sampleRate) + delayLinePaddingSamples;
    firstLine.assign (length, 0.0f);
    otherLine.assign (length, 0.0f);
    smoothedDelaySamples = targetDelaySamples();
    reset();
}

void DelayFx::reset()
{
    // Nothing is cleared here: a new note may reset many delays at once, so process reads the
    // lines as silent wherever nothing was written since.
    writeIndex = 0;
    wrapped = false;
}

void DelayFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (firstLine.empty() || numChannels <= 0 || numSamples <= 0)
        return;

    const auto length = (int) firstLine.size();
    const auto target = targetDelaySamples();

    for (int i = 0; i < numSamples; ++i)
    {
        smoothedDelaySamples += (target - smoothedDelaySamples) * delayGlidePerSample;

        auto position = writeIndex - smoothedDelaySamples;

        while (position < 0.0)
            position += length;

        auto index = (int) position;
        const auto fraction = (float) (position - index);

        // Adding the length to a position a hair below 0 can round to the length itself.
        if (index >= length)
            index -= length;

        const auto next = index + 1 < length ? index + 1 : 0;
        const auto written = [this] (int at) { return wrapped || at < writeIndex; };
        const auto readsIndex = written (index), readsNext = written (next);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& line = channel == 0 ? firstLine : otherLine;
            auto& sample = channels[channel][i];

            const auto here = readsIndex ? line[(size_t) index] : 0.0f;
            const auto after = readsNext ? line[(size_t) next] : 0.0f;
            const auto y = here + (after - here) * fraction;
            line[(size_t) writeIndex] = y * feedback + sample;
            sample = y;
        }

        if (++writeIndex == length)
        {
            writeIndex = 0;
            wrapped = true;
        }
    }
}

void DelayFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = DelayParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::timeMs: timeMs = clampEffectParam (param, value); break;
        case Param::feedbackPercent: feedback = clampEffectParam (param, value) / percentPerUnit; break;
        default: break;
    }
}

double DelayFx::targetDelaySamples() const noexcept
{
    return timeMs / millisecondsPerSecond * sampleRate;
}
