/*
 * Limits stereo output frame by frame with one gain for both channels, against a ceiling that only
 * rises between resets.
 */
#include "PeakGuard.h"

#include <algorithm>
#include <cmath>

void PeakGuard::reset (double sampleRate) noexcept
{
    releaseCoefficient = (float) std::exp (-1.0 / (releaseSeconds * std::max (1.0, sampleRate)));
    ceiling = 0.0f;
    gain = 1.0f;
}

void PeakGuard::noteInput (const float* left, const float* right, int numFrames) noexcept
{
    static const auto allowance = std::pow (10.0f, allowanceDb / 20.0f);
    float loudest = 0.0f;
    for (int i = 0; i < numFrames; ++i)
        loudest = std::max ({ loudest, std::abs (left[i]), std::abs (right[i]) });
    ceiling = std::max (ceiling, loudest * allowance);
}

void PeakGuard::apply (float* const* output, int numFrames) noexcept
{
    for (int i = 0; i < numFrames; ++i)
    {
        // The gain recovers before the check below, so a recovering gain cannot lift a peak past
        // the ceiling.
        gain = 1.0f - (1.0f - gain) * releaseCoefficient;
        const auto peak = std::max (std::abs (output[0][i]), std::abs (output[1][i]));
        // A ceiling of 0.5 and a peak of 1.0 set the gain to 0.5.
        if (peak * gain > ceiling)
            gain = peak > 0.0f ? ceiling / peak : 1.0f;
        output[0][i] *= gain;
        output[1][i] *= gain;
    }
}
