#include <gtest/gtest.h>

#include "engine/RootDetector.h"
#include "support/TestAudio.h"

namespace
{
TEST (RootDetector, FindsThePitchClassOfATone)
{
    struct Case
    {
        double frequency, rate;
        int root;
    };

    const Case cases[] = {
        { 55.0, 44100.0, 69 },                            // A1: pitch class A
        { 110.0, 48000.0, 69 },  { 261.63, 44100.0, 60 }, // C4
        { 49.0, 44100.0, 67 },                            // G1
        { 73.42, 96000.0, 62 },                           // D2
        { 311.13, 44100.0, 63 },                          // D#4
        { 73.42, 192000.0, 62 },                          // analysed at every 2nd sample
        { 98.0, 1048560.0, 67 },                          // G2 at FLAC's highest rate: every 11th
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz at " << c.rate);
        const auto root = detectRootNote (test::sine (c.frequency, 0.5, c.rate, 0.5f, 2), c.rate);
        ASSERT_TRUE (root.has_value());
        EXPECT_EQ (*root, c.root);
    }
}

TEST (RootDetector, GivesNoRootForTooLittleAudio)
{
    EXPECT_FALSE (detectRootNote (test::sine (55.0, 300.0 / 44100.0, 44100.0), 44100.0).has_value());
    EXPECT_FALSE (detectRootNote (juce::AudioBuffer<float>(), 44100.0).has_value());
    EXPECT_FALSE (detectRootNote (test::sine (55.0, 0.5, 44100.0), 0.0).has_value());
}

TEST (RootDetector, ShortSamplesAreReadFromTheirStart)
{
    // 600 samples: too short to skip the first 20 ms, still long enough to analyse. So few
    // periods bias the estimate, so only the octave placement is checked.
    const auto root = detectRootNote (test::sine (220.0, 600.0 / 44100.0, 44100.0), 44100.0);
    ASSERT_TRUE (root.has_value());
    EXPECT_GE (*root, 60);
    EXPECT_LE (*root, 71);
}
} // namespace
