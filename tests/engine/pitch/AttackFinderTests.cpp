#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/pitch/AttackFinder.h"

namespace
{
constexpr int lookahead = 882; // 20 ms at 44.1 kHz
constexpr int holdFrames = 256;

struct Outcome
{
    int attackFrame = -1;        // -1 when none was found
    int releasedBeforeFound = 0; // frames let out before the attack was known
};

/** Holds a mono sound in pieces, releasing what lies before the attack after each, as the
    SoundTouch engine does; stops once the attack is found. */
Outcome findAttack (const std::vector<float>& sound)
{
    AttackFinder finder;
    finder.prepare (1, lookahead, holdFrames);
    Outcome outcome;

    for (int start = 0; start < (int) sound.size(); start += holdFrames)
    {
        const float* piece[] = { sound.data() + start };
        finder.hold (piece, std::min (holdFrames, (int) sound.size() - start));

        if (finder.found())
        {
            outcome.attackFrame = outcome.releasedBeforeFound + finder.framesBeforeAttack();
            return outcome;
        }

        const auto before = finder.framesBeforeAttack();
        outcome.releasedBeforeFound += before;
        finder.release (before);
    }

    return outcome;
}

std::vector<float> sound (int frames, const std::function<float (int)>& sample)
{
    std::vector<float> samples ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        samples[(size_t) i] = sample (i);
    return samples;
}

/** A decaying 60 Hz cosine, full scale at its first frame. */
float hit (int frame)
{
    return (float) (std::exp (-frame / 4000.0) * std::cos (6.283185307179586 * 60.0 * frame / 44100.0));
}

TEST (AttackFinder, FindsTheFrameWhereTheHitReachesATenthOfItsPeak)
{
    // Each row: a sound, the frame its attack must be found at, and how many frames before that
    // must have been let out already: all of the digital silence before the first audible frame,
    // which goes out as soon as it is held.
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        int attackFrame, releasedEarly;
    };

    const Case cases[] = {
        { "starts on its attack", sound (4 * lookahead, hit), 0, 0 },
        { "after silence", sound (4 * lookahead, [] (int i) { return i < 1000 ? 0.0f : hit (i - 1000); }), 1000, 1000 },
        { "rising from silence over 100 frames",
          sound (4 * lookahead, [] (int i) { return i < 500 ? 0.0f : std::min (1.0f, (i - 500) / 100.0f); }), 510, 501 },
        { "after a hiss below the silence level",
          sound (4 * lookahead, [] (int i) { return i < 700 ? (i % 2 == 0 ? 5.0e-5f : -5.0e-5f) : hit (i - 700); }), 700, 700 },
        { "a faint start 5 ms ahead of the hit, which comes within the lookahead",
          sound (4 * lookahead, [] (int i) { return i < 300   ? 0.0f
                                                    : i < 520 ? 0.01f
                                                              : hit (i - 520); }), 520, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = findAttack (c.samples);
        EXPECT_EQ (outcome.attackFrame, c.attackFrame);
        EXPECT_EQ (outcome.releasedBeforeFound, c.releasedEarly);
    }
}

TEST (AttackFinder, LetsSilenceOutAndFindsNothingInIt)
{
    const auto outcome = findAttack (std::vector<float> (4 * lookahead, 0.0f));
    EXPECT_EQ (outcome.attackFrame, -1);
    EXPECT_EQ (outcome.releasedBeforeFound, 4 * lookahead);
}

TEST (AttackFinder, ResetForgetsTheLastSound)
{
    AttackFinder finder;
    finder.prepare (1, lookahead, holdFrames);
    const auto loud = sound (holdFrames, hit);
    const float* piece[] = { loud.data() };

    for (int i = 0; i < 4; ++i)
        finder.hold (piece, holdFrames);

    ASSERT_TRUE (finder.found());
    finder.reset();
    EXPECT_FALSE (finder.found());
    EXPECT_EQ (finder.heldFrames(), 0);
}
} // namespace
