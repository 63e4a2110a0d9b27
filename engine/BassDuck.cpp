#include "BassDuck.h"

#include <algorithm>

void BassDuck::start() noexcept
{
    if (!duckEnabled)
        return;

    duckActive = true;
    duckPosition = 0;
}

float BassDuck::advance (int n, double sampleRate) noexcept
{
    const auto attack = std::max (1, (int) (duckAttackMs / 1000.0 * sampleRate));
    const auto release = std::max (1, (int) (duckReleaseMs / 1000.0 * sampleRate));
    const auto p = duckPosition;
    float gain;

    if (p < attack)
    {
        gain = 1.0f - duckDepth * (float) p / (float) attack;
    }
    else if (p - attack >= release)
    {
        duckActive = false;
        gain = 1.0f;
    }
    else
    {
        gain = (1.0f - duckDepth) + duckDepth * (float) (p - attack) / (float) release;
    }

    duckGain = gain;
    duckPosition += n;
    return gain;
}
