// The limiter: its threshold is a ceiling no output sample passes, whatever the kick, the
// overdrive, the release, the rate or the block size; below it nothing changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/LimiterFx.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
using Audio = juce::AudioBuffer<float>;

constexpr double rateHz = 44100.0;
constexpr int blockSize = 512;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The ceiling the limiter promises: the threshold, allowing for float rounding and nothing more.
constexpr double ceilingToleranceDb = 0.1;

double gainOf (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}

/** Scales every channel so the loudest sample of the buffer sits at peakDb. */
Audio normalised (Audio audio, double peakDb)
{
    const auto current = audio.getMagnitude (0, audio.getNumSamples());
    audio.applyGain ((float) (gainOf (peakDb) / current));
    return audio;
}

/** A kick on two channels: a sine gliding from 180 Hz to 50 Hz over 40 ms, decaying by e every
    120 ms, with a 1 ms click of 3 kHz on top; the right channel is the left at rightScale. */
Audio kick (double peakDb, double rate, double rightScale = 1.0)
{
    constexpr double seconds = 0.6, startHz = 180.0, endHz = 50.0, glideSeconds = 0.04, decaySeconds = 0.12;
    constexpr double clickHz = 3000.0, clickSeconds = 0.001, clickLevel = 0.4;
    Audio audio (2, (int) std::lround (seconds * rate));
    double phase = 0.0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        const auto frequency = endHz + (startHz - endHz) * std::exp (-t / (glideSeconds / 3.0));
        phase += twoPi * frequency / rate;
        const auto click = t < clickSeconds ? clickLevel * std::sin (twoPi * clickHz * t) : 0.0;
        const auto value = std::sin (phase) * std::exp (-t / decaySeconds) + click;
        audio.setSample (0, i, (float) value);
        audio.setSample (1, i, (float) (value * rightScale));
    }

    return normalised (std::move (audio), peakDb);
}

/** A steady 55 Hz sine on two channels. */
Audio steadySine (double peakDb, double rate, double seconds = 0.5)
{
    return normalised (test::sine (55.0, seconds, rate, 1.0f, 2), peakDb);
}

LimiterFx makeLimiter (double rate, float thresholdDb, float releaseMs = 50.0f)
{
    LimiterFx fx;
    fx.setParameter (0, thresholdDb);
    fx.setParameter (1, releaseMs);
    fx.prepare (rate, blockSize);
    return fx;
}

/** The longest run of equal consecutive samples at or beyond full scale on one channel. */
int longestFullScaleRun (const Audio& audio, int channel)
{
    int longest = 0, run = 0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto x = audio.getSample (channel, i);
        const auto continues = i > 0 && x == audio.getSample (channel, i - 1);
        run = std::abs (x) >= 1.0f ? (continues ? run + 1 : 1) : 0;
        longest = std::max (longest, run);
    }

    return longest;
}

/** The three promises of a brick wall at thresholdDb, on every channel. */
void expectBrickWall (const Audio& output, double thresholdDb)
{
    for (int c = 0; c < output.getNumChannels(); ++c)
    {
        SCOPED_TRACE (::testing::Message() << "channel " << c);
        EXPECT_LE (test::peak (output, c), gainOf (thresholdDb + ceilingToleranceDb));
        EXPECT_LT (longestFullScaleRun (output, c), 2);
        // Nothing is hard-clipped at full scale: no sample reaches it at all.
        EXPECT_TRUE (test::allFinite (output, 1.0f));
    }
}

TEST (LimiterFx, HoldsTheCeilingOnKicksAndSines)
{
    struct Signal
    {
        const char* name;
        Audio (*make) (double peakDb, double rate);
    };
    const Signal signals[] = { { "kick", [] (double db, double rate) { return kick (db, rate); } },
                               { "sine", [] (double db, double rate) { return steadySine (db, rate); } } };

    for (double rate : { 44100.0, 96000.0 })
        for (const auto& signal : signals)
            for (float thresholdDb : { -24.0f, -12.0f, -6.0f, -3.0f, 0.0f })
                for (double overdriveDb : { 0.0, 0.05, 3.0, 6.0, 12.0 })
                {
                    const auto input = signal.make (thresholdDb + overdriveDb, rate);

                    for (float releaseMs : { 1.0f, 50.0f, 500.0f })
                    {
                        SCOPED_TRACE (::testing::Message()
                                      << signal.name << " at " << rate << " Hz, threshold " << thresholdDb << " dB, "
                                      << overdriveDb << " dB over, release " << releaseMs << " ms");
                        auto fx = makeLimiter (rate, thresholdDb, releaseMs);
                        expectBrickWall (test::render (fx, input, blockSize), thresholdDb);
                    }
                }
}

TEST (LimiterFx, KickBelowTheThresholdPassesUnchanged)
{
    for (float thresholdDb : { -24.0f, -12.0f, -3.0f, 0.0f })
        for (double belowDb : { 0.02, 1.0, 12.0 })
        {
            SCOPED_TRACE (::testing::Message() << "threshold " << thresholdDb << " dB, kick " << belowDb << " dB below");
            const auto input = kick (thresholdDb - belowDb, rateHz, 0.7);
            auto fx = makeLimiter (rateHz, thresholdDb);
            const auto output = test::render (fx, input, blockSize);

            for (int c = 0; c < 2; ++c)
            {
                double difference = 0.0, signal = 0.0;

                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    difference += juce::square ((double) output.getSample (c, i) - input.getSample (c, i));
                    signal += juce::square ((double) input.getSample (c, i));
                }

                // No make-up gain, no gain reduction: the difference is at most rounding.
                EXPECT_LE (10.0 * std::log10 (std::max (difference, 1.0e-300) / signal), -90.0) << "channel " << c;
            }
        }
}

TEST (LimiterFx, LimitsTheLoudKickToTheThresholdNotAbove)
{
    // A kick peaking at -6.1 dBFS under a -3 dB threshold is left alone, and one 6 dB over a
    // -12 dB threshold peaks at the threshold: limited, not raised and not silenced.
    struct Case
    {
        float thresholdDb;
        double inputPeakDb, outputPeakDb;
    };
    const Case cases[] = { { -3.0f, -6.1, -6.1 }, { -12.0f, -6.0, -12.01 }, { 0.0f, 6.0, -0.01 }, { -24.0f, -12.0, -24.01 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << c.thresholdDb << " dB, kick at " << c.inputPeakDb << " dB");
        auto fx = makeLimiter (rateHz, c.thresholdDb);
        const auto output = test::render (fx, kick (c.inputPeakDb, rateHz), blockSize);
        // The ceiling is 0.01 dB under the threshold; float rounding of the gain.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (test::peak (output, 0)), c.outputPeakDb, 0.001);
    }
}

TEST (LimiterFx, OutputNeverExceedsTheThresholdOnLoudNoise)
{
    constexpr unsigned seed = 41;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);

    for (int channels : { 1, 2 })
    {
        // Noise up to +18 dB, with a quiet stretch for the release to act on.
        auto input = test::noise (seed, channels, (int) (0.5 * rateHz), 8.0f);

        for (int c = 0; c < channels; ++c)
            input.applyGain (c, (int) (0.2 * rateHz), (int) (0.1 * rateHz), 0.01f);

        for (float threshold : { -24.0f, -12.0f, -1.0f, 0.0f })
        {
            for (float release : { 1.0f, 50.0f, 500.0f })
            {
                SCOPED_TRACE (::testing::Message()
                              << channels << " channel(s), threshold " << threshold << " dB, release " << release << " ms");
                auto fx = makeLimiter (rateHz, threshold, release);
                const auto output = test::render (fx, input, blockSize);
                expectBrickWall (output, threshold);

                for (int c = 0; c < channels; ++c)
                    // Limited, not silenced: the loud noise still comes out near the threshold
                    // (uniform noise whose peak sits at the ceiling has an RMS of 0.58 of it).
                    EXPECT_GT (test::rms (output, c, 0, (int) (0.2 * rateHz)), 0.25 * gainOf (threshold));
            }
        }
    }
}

TEST (LimiterFx, BothChannelsShareOneGain)
{
    // Panned to the left: a limiter per channel would turn the left down more than the right.
    constexpr double rightScale = 0.5;
    auto fx = makeLimiter (rateHz, -12.0f);
    const auto input = kick (0.0, rateHz, rightScale);
    const auto output = test::render (fx, input, blockSize);
    expectBrickWall (output, -12.0);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        if (std::abs (input.getSample (0, i)) > 1.0e-3f)
        {
            // Float rounding of the two products.
            ASSERT_NEAR (output.getSample (1, i) / output.getSample (0, i), rightScale, 1.0e-6) << "sample " << i;
        }
    }
}

TEST (LimiterFx, SameOutputWhateverTheBlockSize)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto input = kick (6.0, rate, 0.8);
        auto whole = makeLimiter (rate, -6.0f, 20.0f);
        const auto reference = test::render (whole, input, input.getNumSamples());

        for (int size : { 1, 2, 7, 64, 500, 512, 4096 })
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, blocks of " << size);
            auto fx = makeLimiter (rate, -6.0f, 20.0f);
            EXPECT_TRUE (test::identical (test::render (fx, input, size), reference));
        }
    }
}

TEST (LimiterFx, GainReturnsToUnityWithTheReleaseTime)
{
    // A loud burst pulls the gain to -12 dB; then a quiet sine shows the gain coming back: held
    // for min (release, 10 ms), then the reduction falls by e every release time.
    constexpr float thresholdDb = -12.0f;
    constexpr int burst = 2205;
    constexpr float burstLevel = 1.0f, quietLevel = 0.01f;

    for (float releaseMs : { 5.0f, 50.0f, 200.0f })
    {
        SCOPED_TRACE (::testing::Message() << "release " << releaseMs << " ms");
        // Long enough for the reduction to fall under float rounding of 1 (e^-20 of it).
        auto input = test::constant (quietLevel, 0.1 + 20.0 * releaseMs / 1000.0, rateHz, 2);
        input.applyGain (0, burst, burstLevel / quietLevel);
        auto fx = makeLimiter (rateHz, thresholdDb, releaseMs);
        const auto output = test::render (fx, input, blockSize);

        const auto holdMs = std::min (releaseMs, 10.0f);
        const auto gainAt = [&] (double ms)
        { return output.getSample (0, burst + (int) std::lround (ms * rateHz / 1000.0)) / quietLevel; };
        const auto reduction = 1.0 - gainOf (thresholdDb - 0.01) / burstLevel;

        // Still held just before the hold ends.
        EXPECT_NEAR (gainAt (holdMs - 0.1), 1.0 - reduction, 1.0e-5);

        for (double releases : { 1.0, 3.0 })
            // The one-pole curve, to within a sample of timing.
            EXPECT_NEAR (gainAt (holdMs + releases * releaseMs), 1.0 - reduction * std::exp (-releases), 0.01);

        // Back at unity, never above it.
        EXPECT_EQ (output.getSample (0, output.getNumSamples() - 1), quietLevel);
        EXPECT_LE (test::peak (output, 0, burst), quietLevel);
    }
}

/** The largest change from one sample to the next on channel 0. */
double largestStep (const Audio& audio)
{
    double largest = 0.0;

    for (int i = 1; i < audio.getNumSamples(); ++i)
        largest = std::max (largest, (double) std::abs (audio.getSample (0, i) - audio.getSample (0, i - 1)));

    return largest;
}

TEST (LimiterFx, KnobMovesGlideWithoutClicks)
{
    struct Case
    {
        float thresholdFromDb, thresholdToDb, releaseFromMs, releaseToMs;
    };
    const Case cases[] = {
        { 0.0f, -24.0f, 50.0f, 50.0f },   { -24.0f, 0.0f, 50.0f, 50.0f }, { -12.0f, -12.0f, 500.0f, 1.0f },
        { -12.0f, -12.0f, 1.0f, 500.0f }, { -3.0f, -18.0f, 1.0f, 1.0f },
    };
    // A full-scale 100 Hz sine, which moves by at most 2 pi 100 / 44100 = 0.014 a sample.
    const auto input = test::sine (100.0, 0.4, rateHz, 1.0f, 2);
    const auto change = (int) (0.2 * rateHz) + 17;
    const auto glideSamples = (int) (0.005 * rateHz);

    const auto steady = [&] (float thresholdDb, float releaseMs)
    {
        auto fx = makeLimiter (rateHz, thresholdDb, releaseMs);
        return test::render (fx, input, blockSize);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << c.thresholdFromDb << " to " << c.thresholdToDb << " dB, release "
                                           << c.releaseFromMs << " to " << c.releaseToMs << " ms");
        auto fx = makeLimiter (rateHz, c.thresholdFromDb, c.releaseFromMs);
        auto output = input;
        test::processRange (fx, output, 0, change, blockSize);
        fx.setParameter (0, c.thresholdToDb);
        fx.setParameter (1, c.releaseToMs);
        test::processRange (fx, output, change, output.getNumSamples() - change, blockSize);

        // A jump of the ceiling or the gain shows as a step far larger than the limited sine
        // makes at either setting: 0 to -24 dB at once is a step of 0.94. A glide of the
        // ceiling may add one sample's share of the glide, at most 1.2 % of full scale.
        const auto largestLow = gainOf (std::min (c.thresholdFromDb, c.thresholdToDb));
        const auto largestHigh = gainOf (std::max (c.thresholdFromDb, c.thresholdToDb));
        const auto glideStep = largestHigh * (1.0 - std::pow (largestLow / largestHigh, 1.0 / glideSamples));
        const auto steadyStep = std::max (largestStep (steady (c.thresholdFromDb, c.releaseFromMs)),
                                          largestStep (steady (c.thresholdToDb, c.releaseToMs)));
        EXPECT_LE (largestStep (output), steadyStep + glideStep + 1.0e-6);

        // Each ceiling holds: the old one up to the change, the new one from the glide's end.
        const auto glideEnd = change + glideSamples + 1;
        EXPECT_LE (test::peak (output, 0, 0, change), gainOf (c.thresholdFromDb + ceilingToleranceDb));
        EXPECT_LE (test::peak (output, 0, glideEnd, output.getNumSamples() - glideEnd),
                   gainOf (c.thresholdToDb + ceilingToleranceDb));
    }
}

TEST (LimiterFx, SteadySineOverTheThresholdStaysASine)
{
    // Once the gain has settled it holds from one peak of the wave to the next: the sine keeps
    // its shape instead of being clipped (a clip of 12 dB leaves a residual near -10 dB).
    for (double overdriveDb : { 3.0, 12.0 })
        for (float releaseMs : { 50.0f, 500.0f })
        {
            SCOPED_TRACE (::testing::Message() << overdriveDb << " dB over, release " << releaseMs << " ms");
            auto fx = makeLimiter (rateHz, -6.0f, releaseMs);
            const auto output = test::render (fx, steadySine (-6.0 + overdriveDb, rateHz, 1.0), blockSize);
            const auto start = (int) (0.5 * rateHz);
            const auto fit = test::fitSinusoid (output.getReadPointer (0, start), output.getNumSamples() - start, 55.0, rateHz);
            EXPECT_LE (10.0 * std::log10 (fit.residualPower / fit.totalPower), -40.0);
        }
}
} // namespace
