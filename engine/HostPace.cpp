/*
 * Keeps a balance of frames requested against time passed, updated once per block.
 */
#include "HostPace.h"

#include <algorithm>
#include <chrono>

void HostPace::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    leadFrames = capSeconds * rate;
    lastSeconds = -1.0;
}

void HostPace::blockStarted (int numFrames, double nowSeconds) noexcept
{
    const auto elapsedFrames = lastSeconds < 0.0 ? 0.0 : std::max (0.0, nowSeconds - lastSeconds) * rate;
    lastSeconds = nowSeconds;
    // At 48 kHz, 480 frames every 10 ms drain 600 and add 480, so the lead settles at 480.
    leadFrames = std::min (std::max (0.0, leadFrames - slack * elapsedFrames) + std::max (0, numFrames), capSeconds * rate);
}

double HostPace::wallClockSeconds() noexcept
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
