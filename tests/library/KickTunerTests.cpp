/*
 * Loads a synthetic decaying sine into one layer of a test rig, hands the rig's processor and a
 * note to the tuner, waits for idle and checks the fundamental of the one result taken.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/KickTuner.h"
#include "support/TestAudio.h"

/** The tuner's thread: it analyses the kick it was handed, and of kicks handed over faster than
    it renders, the newest is the one whose answer comes last. */
namespace
{
constexpr double rate = 44100.0;
constexpr int idleTimeoutMs = 60000;

juce::AudioBuffer<float> decayingTail (double hz)
{
    auto tail = test::sine (hz, 1.5, rate, 0.8f, 2);
    // The gain falls to 1/e after 0.3 s, which is 13230 samples at 44100 Hz.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < tail.getNumSamples(); ++i)
            tail.setSample (c, i, tail.getSample (c, i) * (float) std::exp (-i / (0.3 * rate)));
    return tail;
}

TEST (KickTuner, AnalysesTheKickAtTheNoteAway)
{
    test::Rig rig (rate, 512);
    rig.load (4, decayingTail (55.0), rate);
    // With key tracking on and root 60, note 72 lies 12 semitones up, so 55 Hz doubles to 110 Hz.
    rig.layer (4).params.keyTrack = true;
    rig.layer (4).params.rootNote = 60;

    KickTuner tuner;
    tuner.analyse (rig.processor, 72);
    ASSERT_TRUE (tuner.waitUntilIdle (idleTimeoutMs));
    const auto result = tuner.takeResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_NEAR (result->fundamentalHz, 110.0, 1.0) << "note 72 plays the tail an octave up";
    EXPECT_EQ (result->noteName(), "A1");
    EXPECT_FALSE (tuner.takeResult().has_value()) << "an answer is taken once";
}

TEST (KickTuner, TheNewestKickHasTheLastWord)
{
    test::Rig rig (rate, 512);
    rig.load (0, decayingTail (55.0), rate);
    KickTuner tuner;

    for (const float semitones : { 0.0f, 3.0f, 7.0f })
    {
        rig.layer (0).params.pitch = semitones;
        tuner.analyse (rig.processor, 60);
    }

    ASSERT_TRUE (tuner.waitUntilIdle (idleTimeoutMs));
    const auto result = tuner.takeResult();
    ASSERT_TRUE (result.has_value());
    // Only the last pitch fits: 55 * 2^(7/12) is about 82.4 Hz, and 3 semitones would be 400 cents
    // off.
    EXPECT_NEAR (test::cents (result->fundamentalHz, 55.0 * std::exp2 (7.0 / 12.0)), 0.0, 10.0);
}
} // namespace
