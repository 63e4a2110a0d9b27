/*
 * Quantises and holds audio in place, with one frame counter for all channels so that they take
 * new values on the same frame. process reads the settings that setParameter stored once per
 * block, while the counter and held values carry over between blocks until reset.
 */
#include "BitcrusherFx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float fullRange = 2.0f;
} // namespace

void BitcrusherFx::prepare (double, int)
{
    reset();
}

void BitcrusherFx::reset()
{
    frameCounter = 0;
    heldFirst = 0.0f;
    heldOthers = 0.0f;
}

void BitcrusherFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // At the default depth of 12 this gives 4096 levels, a step of about 0.0005.
    const auto levels = std::pow (2.0f, bitDepth);
    const auto step = fullRange / levels;

    for (int i = 0; i < numSamples; ++i)
    {
        // With a factor of 4, frames 0, 4 and 8 are quantised and the three after each repeat it.
        const auto hold = frameCounter % downsample != 0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& held = channel == 0 ? heldFirst : heldOthers;
            auto& sample = channels[channel][i];

            if (hold)
            {
                sample = held;
            }
            else
            {
                sample = step * std::round (sample / step);
                held = sample;
            }
        }

        ++frameCounter;
    }
}

void BitcrusherFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = BitcrusherParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::bitDepth: bitDepth = clampEffectParam (param, value); break;
        case Param::downsample: downsample = (int) std::round (clampEffectParam (param, value)); break;
        default: break;
    }
}
