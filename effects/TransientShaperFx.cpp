/*
 * Runs a feed-forward chain for each sample: the mean absolute level of the channels drives two
 * envelopes, their ratio in dB picks a gain, and that gain is smoothed before it multiplies every
 * channel. The envelopes and the smoothed gain carry over from block to block, so the result does
 * not depend on where blocks are cut. prepare renews the coefficients and keeps the amounts, while
 * setParameter changes an amount and leaves the running state alone.
 */
#include "TransientShaperFx.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// The fast follower is quicker both ways. On an onset it climbs above the slow one, and after the
// peak it drops below, which is how process tells attack from sustain.
constexpr double fastRiseSeconds = 0.0005;
constexpr double fastFallSeconds = 0.015;
constexpr double slowRiseSeconds = 0.015;
constexpr double slowFallSeconds = 0.15;
constexpr double gainSmoothingSeconds = 0.002;
constexpr float maxGainDb = 24.0f;
// Keeps the envelope ratio defined in silence.
constexpr float envelopeFloor = 0.000001f;

/** The coefficient of a one-pole follower with a time constant of seconds. */
float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    // For 0.5 ms at 44.1 kHz this is 1 - exp(-1 / 22.05), so each sample covers about 0.044 of the
    // remaining distance.
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}
} // namespace

TransientShaperFx::TransientShaperFx()
{
    computeCoefficients();
}

void TransientShaperFx::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    computeCoefficients();
    reset();
}

void TransientShaperFx::reset()
{
    currentGain = 1.0f;
    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
}

void TransientShaperFx::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        auto level = 0.0f;

        for (int channel = 0; channel < numChannels; ++channel)
            level += std::abs (channels[channel][i]);

        if (numChannels >= 2)
            level /= (float) numChannels;

        fastEnvelope += (level - fastEnvelope) * (fastEnvelope < level ? fastRise : fastFall);
        slowEnvelope += (level - slowEnvelope) * (slowEnvelope < level ? slowRise : slowFall);

        const auto ratio = (fastEnvelope + envelopeFloor) / (slowEnvelope + envelopeFloor);
        const auto differenceDb = std::clamp (juce::Decibels::gainToDecibels (ratio), -maxGainDb, maxGainDb);
        // An amount of 0.5 turns a difference of +12 dB into +6 dB and one of -6 dB into +3 dB; a
        // negative amount cuts instead. In silence the ratio is 1, so the gain heads for 0 dB.
        const auto gainDb = differenceDb > 0.0f ? differenceDb * attackAmount : -differenceDb * sustainAmount;
        const auto target = juce::Decibels::decibelsToGain (std::clamp (gainDb, -maxGainDb, maxGainDb));

        currentGain += (target - currentGain) * gainSmoothing;

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] *= currentGain;
    }
}

void TransientShaperFx::setParameter (int index, float value)
{
    if (std::isnan (value))
        return;

    using Param = TransientShaperParam;
    const auto param = (Param) index;

    switch (param)
    {
        case Param::attackPercent: attackAmount = clampEffectParam (param, value) / percentPerUnit; break;
        case Param::sustainPercent: sustainAmount = clampEffectParam (param, value) / percentPerUnit; break;
        default: break;
    }
}

void TransientShaperFx::computeCoefficients() noexcept
{
    fastRise = onePoleCoefficient (fastRiseSeconds, sampleRate);
    fastFall = onePoleCoefficient (fastFallSeconds, sampleRate);
    slowRise = onePoleCoefficient (slowRiseSeconds, sampleRate);
    slowFall = onePoleCoefficient (slowFallSeconds, sampleRate);
    gainSmoothing = onePoleCoefficient (gainSmoothingSeconds, sampleRate);
}
