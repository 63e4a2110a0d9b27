/*
 * Buffers the start of a sound and works out from peak magnitudes where its attack begins. Until
 * an attack is found, each hold searches the whole buffer afresh; release shifts what remains to
 * the front and moves the stored positions with it, so they count from the first held frame.
 */
#include "AttackFinder.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below what a 16-bit recording's dither reaches: frames this quiet are silence.
constexpr float silenceLevel = 1.0e-4f;
constexpr float attackFraction = 0.1f; // -20 dB
} // namespace

void AttackFinder::prepare (int numChannels, int lookaheadFrames, int maxHoldFrames)
{
    lookahead = lookaheadFrames;
    held.assign ((size_t) numChannels, std::vector<float> ((size_t) (lookaheadFrames + maxHoldFrames), 0.0f));
    reset();
}

void AttackFinder::reset() noexcept
{
    numHeld = 0;
    settledFrames = 0;
    attackFrame = -1;
}

void AttackFinder::hold (const float* const* input, int numFrames) noexcept
{
    // While the search goes on, the caller must release framesBeforeAttack between holds: fewer
    // than lookahead frames then remain, and maxHoldFrames more fit.
    for (size_t c = 0; c < held.size(); ++c)
        std::copy (input[c], input[c] + numFrames, held[c].begin() + numHeld);

    numHeld += numFrames;

    if (!found())
        locate();
}

float AttackFinder::magnitude (int frame) const noexcept
{
    auto largest = 0.0f;

    for (const auto& channel : held)
        largest = std::max (largest, std::abs (channel[(size_t) frame]));

    return largest;
}

void AttackFinder::locate() noexcept
{
    auto firstAudible = 0;

    while (firstAudible < numHeld && magnitude (firstAudible) <= silenceLevel)
        ++firstAudible;

    settledFrames = firstAudible;

    if (numHeld - firstAudible < lookahead)
        return;

    auto loudest = 0.0f;

    for (int i = firstAudible; i < firstAudible + lookahead; ++i)
        loudest = std::max (loudest, magnitude (i));

    attackFrame = firstAudible;

    // Stops at the loudest frame at the latest. With a loudest of 0.5, magnitudes 0.01, 0.04, 0.06
    // put the attack on the third frame.
    while (magnitude (attackFrame) < attackFraction * loudest)
        ++attackFrame;
}

void AttackFinder::release (int numFrames) noexcept
{
    numFrames = std::min (numFrames, numHeld);

    for (auto& channel : held)
        std::copy (channel.begin() + numFrames, channel.begin() + numHeld, channel.begin());

    numHeld -= numFrames;
    settledFrames = std::max (0, settledFrames - numFrames);

    // Held at 0, since a negative position would mean no attack was found.
    if (found())
        attackFrame = std::max (0, attackFrame - numFrames);
}
