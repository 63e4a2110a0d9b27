/*
 * Feeds impulses, ramps and noise through DelayFx and ReverbFx and compares what comes back with
 * timings and levels worked out by hand. A typical test sets the parameters, calls prepare and
 * then renders a copy of the input, so the values are in force from the first sample; the glide
 * test instead changes the time between stretches of one buffer. The delay tests can demand single
 * sample values, while the reverb tests compare levels, silence and equality of the channels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "effects/DelayFx.h"
#include "effects/ReverbFx.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
using Audio = juce::AudioBuffer<float>;
using test::noise;
using test::silence;

constexpr double rateHz = 44100.0;
constexpr int blockSize = 512;

// Works on part of the buffer in place, so a test can change a parameter between two stretches
// while the effect keeps its state.
void processRange (IEffect& effect, Audio& audio, int start, int length)
{
    test::processRange (effect, audio, start, length, blockSize);
}

Audio render (IEffect& effect, Audio audio)
{
    return test::render (effect, std::move (audio), blockSize);
}

// Puts one full-scale sample at frame 0, so the index of anything in the output is also its delay
// in samples.
Audio impulse (int channels, int numSamples)
{
    auto audio = silence (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        audio.setSample (c, 0, 1.0f);

    return audio;
}

TEST (DelayFx, AClickReturnsEveryDelayTimeScaledByTheFeedback)
{
    struct Case
    {
        double rate;
        float timeMs, feedbackPercent;
        int spacing, echoes;
    };
    // spacing is rate * timeMs / 1000: 48000 * 0.25 = 12000 and 44100 * 2 = 88200. These are whole
    // numbers, so interpolation splits no echo between two samples.
    const Case cases[] = {
        { 48000.0, 250.0f, 30.0f, 12000, 4 }, // the default feedback
        { 48000.0, 250.0f, 0.0f, 12000, 1 },
        { 48000.0, 250.0f, 95.0f, 12000, 6 },
        // The longest time, running past the end of the line.
        { 44100.0, 2000.0f, 50.0f, 88200, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.timeMs << " ms at " << c.rate << " Hz, feedback " << c.feedbackPercent << " %");
        DelayFx fx;
        fx.setParameter (0, c.timeMs);
        fx.setParameter (1, c.feedbackPercent);
        fx.prepare (c.rate, blockSize);
        // One spacing beyond the counted echoes is rendered: with feedback 0 the 24100 samples
        // also cover index 24000, where a second echo would show.
        const auto output = render (fx, impulse (1, c.spacing * (c.echoes + 1) + 100));

        const auto feedback = c.feedbackPercent / 100.0;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto echo = i / c.spacing;
            // The first echo is the click at full level and each later one is lower by the
            // feedback factor: at 30 % 1, 0.3, 0.09. Sample 0 must be 0, as no dry signal is mixed
            // in. With feedback 0, pow (0, 0) is 1, which keeps the first echo.
            const auto expected = i % c.spacing == 0 && echo >= 1 ? std::pow (feedback, echo - 1) : 0.0;
            // Float products of the feedback, one per pass.
            ASSERT_NEAR (output.getSample (0, i), expected, 1.0e-6) << "sample " << i;
        }
    }
}

TEST (DelayFx, ShortestTimeEchoesAfterAbout44Samples)
{
    DelayFx fx;
    fx.setParameter (0, 1.0f);
    fx.setParameter (1, 0.0f);
    fx.prepare (rateHz, blockSize);
    const auto output = render (fx, impulse (1, 200));

    // 44.1 samples: the linear interpolation shares the click between samples 44 and 45, to
    // float precision of the fraction.
    EXPECT_EQ (test::firstAbove (output, 0, 0.0f), 44);
    EXPECT_EQ (test::lastAbove (output, 0, 0.0f), 45);
    // The fraction 0.1 goes to the later sample and the remaining 0.9 to the earlier one.
    EXPECT_NEAR (output.getSample (0, 44), 0.9f, 1.0e-4f);
    EXPECT_NEAR (output.getSample (0, 45), 0.1f, 1.0e-4f);
}

TEST (DelayFx, StereoChannelsEchoTheirOwnInput)
{
    constexpr int spacing = 11025; // 250 ms
    // The two clicks differ in place and sign, so an echo on the wrong channel would show. The
    // buffer also reaches indices 22050 and 22250, where second echoes would land.
    auto input = silence (2, 2 * spacing + 300);
    input.setSample (0, 0, 1.0f);
    input.setSample (1, 200, -0.5f);

    DelayFx fx;
    fx.setParameter (1, 0.0f);
    fx.prepare (rateHz, blockSize);
    const auto output = render (fx, input);

    EXPECT_EQ (test::firstAbove (output, 0, 0.0f), spacing);
    EXPECT_EQ (test::lastAbove (output, 0, 0.0f), spacing);
    EXPECT_EQ (output.getSample (0, spacing), 1.0f);
    EXPECT_EQ (test::firstAbove (output, 1, 0.0f), spacing + 200);
    EXPECT_EQ (test::lastAbove (output, 1, 0.0f), spacing + 200);
    EXPECT_EQ (output.getSample (1, spacing + 200), -0.5f);
}

TEST (DelayFx, TimeChangesGlideInsteadOfJumping)
{
    // A ramp in, feedback 0: each output sample is the input from (delay) samples ago, so the
    // delay is the sample index less the output read back as an index.
    constexpr double rate = 48000.0;
    constexpr float samplesPerUnit = 65536.0f; // exact in float up to 2^24 samples
    constexpr int length = 100000;
    constexpr int firstChange = 30000;
    constexpr int secondChange = 60000;
    Audio audio (1, length);

    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, (float) i / samplesPerUnit);

    // The time is left at its default, which has to be 250 ms: 12000 samples at 48 kHz.
    DelayFx fx;
    fx.setParameter (1, 0.0f);
    fx.prepare (rate, blockSize);
    processRange (fx, audio, 0, firstChange);
    fx.setParameter (0, 500.0f);
    processRange (fx, audio, firstChange, secondChange - firstChange);
    fx.setParameter (0, 250.0f);
    processRange (fx, audio, secondChange, length - secondChange);

    // Relies on the buffer having been processed in place: a sample holding (i - 12000) / 65536
    // reads back as i - 12000, and i less that gives 12000.
    const auto delayAt = [&] (int i) { return i - (double) audio.getSample (0, i) * samplesPerUnit; };
    // Reading the ramp back resolves 1/128 sample at values near 1.
    constexpr double resolution = 0.02;
    // The glide moves by a thousandth of the distance per sample.
    constexpr double largestStep = 12000.0 * 0.001 + resolution;

    // Before index 12000 the line still returns silence, and the read-back would give i instead of
    // the delay.
    for (int i = 12000; i < firstChange; ++i)
        ASSERT_NEAR (delayAt (i), 12000.0, resolution) << "sample " << i;

    for (int i = firstChange; i < length - 1; ++i)
    {
        const auto step = delayAt (i + 1) - delayAt (i);
        // The delay grows towards 24000 until secondChange and then shrinks back to 12000. A step
        // may go the wrong way by no more than the read-back error.
        const auto towards = i + 1 < secondChange ? 1.0 : -1.0;
        ASSERT_GE (step * towards, -resolution) << "sample " << i;
        ASSERT_LE (std::abs (step), largestStep) << "sample " << i;
    }

    // About a thousand samples for 1 - 1/e of the way.
    const auto wayAfter1000 = (delayAt (firstChange + 1000) - 12000.0) / 12000.0;
    EXPECT_NEAR (wayAfter1000, 1.0 - std::exp (-1.0), 0.01);

    // Settled on the new times, to a fraction of a sample.
    EXPECT_NEAR (delayAt (secondChange - 1), 24000.0, resolution);
    EXPECT_NEAR (delayAt (length - 1), 12000.0, resolution);
}

TEST (DelayFx, UnpreparedLeavesTheInputUnchanged)
{
    constexpr unsigned seed = 51;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    const auto input = noise (seed, 2, 2000, 1.0f);
    DelayFx fx;
    EXPECT_TRUE (test::identical (render (fx, input), input));
}

TEST (ReverbFx, AfterResetSilenceInIsSilenceOut)
{
    constexpr unsigned seed = 61;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (::testing::Message() << channels << " channel(s)");
        ReverbFx fx;
        fx.setParameter (0, 1.0f);
        fx.prepare (rateHz, blockSize);
        // Loud noise in the largest room leaves the reverb ringing, so reset has something to
        // clear. The returned audio is dropped; only the state left in fx matters.
        render (fx, noise (seed, channels, (int) rateHz, 1.0f));
        fx.reset();
        const auto output = render (fx, silence (channels, (int) rateHz));
        // Compared with exact zero, so even a tiny remnant of the noise would fail.
        EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
    }
}

TEST (ReverbFx, AnImpulseGivesADecayingWetOnlyTail)
{
    for (int channels : { 1, 2 })
    {
        ReverbFx fx;
        fx.prepare (rateHz, blockSize);
        // 2.5 s, so that the last window, from 2.0 to 2.2 s, lies inside the buffer.
        const auto output = render (fx, impulse (channels, (int) (2.5 * rateHz)));

        for (int c = 0; c < channels; ++c)
        {
            SCOPED_TRACE (::testing::Message() << channels << " channel(s), channel " << c);
            // No dry signal: nothing comes out before the shortest comb filter (about 25 ms)
            // returns the impulse.
            EXPECT_GE (test::firstAbove (output, c, 0.0f), (int) (0.02 * rateHz));

            // The largest float lets the first window pass; after that each window has to be
            // quieter than the one before.
            float previous = std::numeric_limits<float>::max();

            for (double from : { 0.05, 0.5, 1.0, 2.0 })
            {
                const auto level = test::rms (output, c, (int) (from * rateHz), (int) (0.2 * rateHz));
                EXPECT_GT (level, 0.0f) << from << " s";
                EXPECT_LT (level, previous) << from << " s";
                previous = level;
            }
        }
    }
}

// Feedback compounds with each pass: a 25 ms comb makes about 40 passes in a second, and 0.98^40 =
// 0.45 against 0.756^40 = 0.000014 leaves ample room for the factor of 100.
TEST (ReverbFx, LargerRoomsRingLonger)
{
    const auto tailAfterOneSecond = [] (float roomSize)
    {
        ReverbFx fx;
        fx.setParameter (0, roomSize);
        fx.prepare (rateHz, blockSize);
        return test::rms (render (fx, impulse (2, (int) (1.2 * rateHz))), 0, (int) rateHz, (int) (0.2 * rateHz));
    };

    // A room of 1 feeds its combs back with 0.98, a room of 0.2 with 0.756.
    EXPECT_GT (tailAfterOneSecond (1.0f), 100.0f * tailAfterOneSecond (0.2f));
}

TEST (ReverbFx, WidthZeroGivesTheSameSignalOnBothChannels)
{
    constexpr unsigned seed = 62;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    const auto input = noise (seed, 2, (int) (0.5 * rateHz), 1.0f);

    for (float width : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (::testing::Message() << "width " << width);
        ReverbFx fx;
        fx.setParameter (2, width);
        fx.prepare (rateHz, blockSize);
        const auto output = render (fx, input);
        int differing = 0;

        for (int i = 0; i < output.getNumSamples(); ++i)
            differing += output.getSample (0, i) != output.getSample (1, i) ? 1 : 0;

        // Width 1 is the control: if the channels were alike at both widths, the check at width 0
        // would prove nothing. Half the samples is enough, as single ones may coincide.
        if (width == 0.0f)
        {
            EXPECT_EQ (differing, 0);
        }
        else
        {
            EXPECT_GT (differing, output.getNumSamples() / 2);
        }
    }
}
} // namespace
