#include <gtest/gtest.h>

#include <cmath>

#include "engine/AheadSoundReader.h"

namespace
{
constexpr int soundFrames = 4000;
constexpr double periodFrames = 100.0;
constexpr double edgeFrames = 3.0; // half the interpolator's span, and one more

/** A sine of periodFrames frames on two channels, the right one inverted. */
juce::AudioBuffer<float> sineSound()
{
    juce::AudioBuffer<float> sound (2, soundFrames);

    for (int i = 0; i < soundFrames; ++i)
    {
        const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * i / periodFrames);
        sound.setSample (0, i, x);
        sound.setSample (1, i, -x);
    }

    return sound;
}

/** Reads a whole sound in blocks, following a pitch change from frame changeAt on. */
juce::AudioBuffer<float> readAll (const juce::AudioBuffer<float>& sound, float soundSemitones, float startSemitones,
                                  float laterSemitones, int changeAt, int blockFrames)
{
    AheadSoundReader reader;
    reader.start (sound, soundSemitones, startSemitones);
    juce::AudioBuffer<float> out (2, 2 * soundFrames);
    int written = 0;

    for (;;)
    {
        if (written >= changeAt)
            reader.follow (sound, laterSemitones);

        float* const channels[] = { out.getWritePointer (0, written), out.getWritePointer (1, written) };
        const auto got = reader.read (sound, soundFrames, channels, blockFrames);

        if (got == 0)
            break;

        written += got;
    }

    out.setSize (2, written, true);
    return out;
}

TEST (AheadSoundReader, AtItsOwnPitchASoundIsCopiedFrameForFrame)
{
    const auto sound = sineSound();
    const auto out = readAll (sound, 3.0f, 3.0f, 3.0f, soundFrames, 64);

    ASSERT_EQ (out.getNumSamples(), soundFrames);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < soundFrames; ++i)
            ASSERT_EQ (out.getSample (c, i), sound.getSample (c, i)) << "channel " << c << " frame " << i;
}

TEST (AheadSoundReader, AnotherPitchIsReadVarispeedInTimeWithTheSound)
{
    struct Row
    {
        float startSemitones, laterSemitones;
        int changeAt;
    };

    // From the start at another pitch, and the pitch moving on mid-sound (at a block boundary).
    const Row rows[] = {
        { 2.0f, 2.0f, 0 }, { -2.0f, -2.0f, 0 }, { 0.0f, 1.5f, 1024 }, { 0.0f, -1.0f, 1024 }, { 1.0f, -2.0f, 1024 }
    };
    const auto sound = sineSound();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.startSemitones) + " then " + juce::String (row.laterSemitones));
        const auto out = readAll (sound, 0.0f, row.startSemitones, row.laterSemitones, row.changeAt, 64);
        const auto ratioBefore = std::pow (2.0, row.startSemitones / 12.0);
        const auto ratioAfter = std::pow (2.0, row.laterSemitones / 12.0);

        // Where in the sound each output frame stands; the sine read there is the expected value.
        // 4th-order Lagrange interpolation of a sine of 100 frames is exact to about 1e-5; 2e-3
        // still fails a reader one frame out of step (6e-2).
        double position = 0.0;
        const auto expectedFrames = row.changeAt + (soundFrames - row.changeAt * ratioBefore) / ratioAfter;
        EXPECT_NEAR (out.getNumSamples(), expectedFrames, 4.0) << "the sound lasts as long as its speed says";

        for (int i = 0; i < out.getNumSamples() - 4; ++i)
        {
            // The sine begins after silence: the first frames interpolate across that edge.
            const auto expected = (float) std::sin (juce::MathConstants<double>::twoPi * position / periodFrames);
            if (position > edgeFrames)
            {
                ASSERT_NEAR (out.getSample (0, i), expected, 2e-3f) << "frame " << i;
            }
            ASSERT_EQ (out.getSample (1, i), -out.getSample (0, i)) << "frame " << i;
            position += i < row.changeAt ? ratioBefore : ratioAfter;
        }
    }
}

TEST (AheadSoundReader, OnlyPitchesWithinVarispeedReachCanBeReached)
{
    EXPECT_TRUE (AheadSoundReader::canReach (5.0f, 5.0f + AheadSoundReader::maxVarispeedSemitones));
    EXPECT_TRUE (AheadSoundReader::canReach (5.0f, 5.0f - AheadSoundReader::maxVarispeedSemitones));
    EXPECT_FALSE (AheadSoundReader::canReach (5.0f, 5.01f + AheadSoundReader::maxVarispeedSemitones));
    EXPECT_FALSE (AheadSoundReader::canReach (5.0f, 4.99f - AheadSoundReader::maxVarispeedSemitones));
}
} // namespace

namespace
{
/** A sound whose every frame holds its own index: read anywhere, it tells where it was read. */
juce::AudioBuffer<float> rampSound()
{
    juce::AudioBuffer<float> sound (2, soundFrames);

    for (int i = 0; i < soundFrames; ++i)
        for (int c = 0; c < 2; ++c)
            sound.setSample (c, i, (float) i);

    return sound;
}

TEST (AheadSoundReader, ASoundOfAnotherPogoIsReadAlongTheWarpsTimeMap)
{
    struct Row
    {
        float soundPogo, wantedPogo, semitones;
    };

    // Both directions, the reach's ends, and a pitch read varispeed at the same time.
    const Row rows[] = { { 0.0f, 0.1f, 0.0f }, { 0.0f, -0.1f, 0.0f }, { 0.15f, 0.05f, 0.0f }, { -0.05f, 0.05f, 1.5f } };
    constexpr double spanFrames = 3000.0; // shorter than the sound: the flush after the span is read unwarped
    const auto sound = rampSound();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.soundPogo) + " to " + juce::String (row.wantedPogo) + ", " + juce::String (row.semitones)
                      + " st");
        const auto warp = AheadSoundReader::warpFor (row.soundPogo, row.wantedPogo, spanFrames);
        const auto exponent = std::pow (4.0, (double) row.soundPogo - (double) row.wantedPogo);
        ASSERT_NEAR (warp.exponent, exponent, 1.0e-12);

        AheadSoundReader reader;
        reader.start (sound, 0.0f, row.semitones, 0, warp);
        ASSERT_TRUE (reader.isWarped());
        juce::AudioBuffer<float> out (2, 2 * soundFrames);
        int written = 0;

        for (int got = 1; got > 0; written += got)
        {
            float* const channels[] = { out.getWritePointer (0, written), out.getWritePointer (1, written) };
            got = reader.read (sound, soundFrames, channels, 64);
        }

        // Frame t of the note reads the sound at spanFrames * (t' / spanFrames)^exponent, t' the
        // note's frame moved on by the pitch ratio; a ramp is interpolated exactly, so the only
        // error is float rounding of frame indices up to 4000 (a few thousandths of a frame).
        const auto ratio = std::pow (2.0, row.semitones / 12.0);
        const auto expectedFrames = (int) std::ceil ((soundFrames - 1) / ratio);
        EXPECT_NEAR (written, expectedFrames, 1) << "the length changes with the pitch alone";

        for (int t = 20; t < written; t += 97) // past the first frames, whose neighbours before the sound are silence
        {
            const auto noteFrame = t * ratio;
            const auto place = noteFrame < spanFrames ? spanFrames * std::pow (noteFrame / spanFrames, exponent) : noteFrame;

            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR (out.getSample (c, t), place, 0.01) << "channel " << c << " frame " << t;
        }
    }
}

TEST (AheadSoundReader, NoWarpIsNeededAtTheSoundsOwnPogo)
{
    EXPECT_EQ (AheadSoundReader::warpFor (0.1f, 0.1f, 3000.0).exponent, 1.0);
    EXPECT_TRUE (AheadSoundReader::canReachPogo (0.0f, AheadSoundReader::maxPogoDifference));
    EXPECT_FALSE (AheadSoundReader::canReachPogo (0.0f, 2.0f * AheadSoundReader::maxPogoDifference));

    AheadSoundReader reader;
    const auto sound = sineSound();
    reader.start (sound, 3.0f, 3.0f, 0, AheadSoundReader::warpFor (0.1f, 0.1f, 3000.0));
    EXPECT_FALSE (reader.isVarispeed()) << "the sound is copied frame for frame";
}
} // namespace
