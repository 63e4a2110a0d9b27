/*
 * Computes the gain dip a note sets off, one value per sample: start rewinds the position, and
 * fillGains moves it through the fall and the return, keeping it between calls.
 */
#include "BassDuck.h"

#include <algorithm>

void BassDuck::start() noexcept
{
    if (!duckEnabled)
        return;

    duckActive = true;
    duckPosition = 0;
}

float BassDuck::gainAt (int position, int attack, int release, float depth) noexcept
{
    if (position < attack)
        return 1.0f - depth * (float) position / (float) attack;

    if (position - attack >= release)
        return 1.0f;

    return (1.0f - depth) + depth * (float) (position - attack) / (float) release;
}

void BassDuck::fillGains (float* gains, int n, double sampleRate) noexcept
{
    // At least one sample each, so gainAt never divides by zero; 2 ms at 48000 Hz gives 96
    // samples.
    const auto attack = std::max (1, (int) (duckAttackMs / 1000.0 * sampleRate));
    const auto release = std::max (1, (int) (duckReleaseMs / 1000.0 * sampleRate));
    const float depth = duckDepth;

    for (int i = 0; i < n; ++i)
    {
        if (duckActive && duckPosition - attack >= release)
            duckActive = false;

        gains[i] = duckActive ? gainAt (duckPosition++, attack, release, depth) : 1.0f;
    }

    duckGain = n > 0 ? gains[n - 1] : duckGain;
}
