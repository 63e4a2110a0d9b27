#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/pitch/granular/GranularStream.h"
#include "engine/pitch/granular/GranularStretcher.h"
#include "support/AllocationCounter.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
constexpr int rate = 44100;
constexpr int maxRunFrames = 4096;
// The caller's output arrays hold a few frames more than the longest run.
constexpr int outputSlackFrames = 4;
constexpr int numChannels = 2;

double semitonesToRatio (double semitones)
{
    return std::pow (2.0, semitones / 12.0);
}

/** How a signal is fed to a fresh GranularStretcher and Stream, the way the layer's pitch engine does it. */
struct Feed
{
    std::function<int (int run)> runFrames = [] (int) { return 256; };
    std::function<double (int run)> pitch = [] (int) { return 1.0; };
    double outputPerInputFrame = 1.0;
    granular::SampleRates rates{ rate, rate };
    int log2HopAdjust = 0;
};

/** Feeds all of input through a new GranularStretcher and Stream; checks each call returns the frames asked for. */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const Feed& feed = {})
{
    granular::GranularStretcher stretcher (feed.rates, numChannels, feed.log2HopAdjust);
    granular::Stream stream (stretcher, maxRunFrames, numChannels);

    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, (int) std::ceil (total * feed.outputPerInputFrame) + maxRunFrames);
    const auto longestOutput = (size_t) std::ceil (maxRunFrames * std::max (1.0, feed.outputPerInputFrame)) + outputSlackFrames;
    std::vector<std::vector<float>> scratch (numChannels, std::vector<float> (longestOutput));
    int consumed = 0, written = 0;

    for (int run = 0; consumed < total; ++run)
    {
        const auto frames = std::min (feed.runFrames (run), total - consumed);
        const auto asked = frames * feed.outputPerInputFrame;
        const float* in[] = { input.getReadPointer (0, consumed), input.getReadPointer (1, consumed) };
        float* out[] = { scratch[0].data(), scratch[1].data() };

        const auto got = stream.process (in, out, frames, asked, feed.pitch (run));
        EXPECT_EQ (got, (int) std::lround (asked));

        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, written, out[channel], got);

        consumed += frames;
        written += got;
    }

    output.setSize (numChannels, written, true);
    return output;
}

/** The latency of the GranularStretcher that render makes by default. */
int latencyFrames()
{
    return granular::GranularStretcher ({ rate, rate }, numChannels, 0).getLatencyFrames();
}

/** The grain size of the GranularStretcher that render makes by default. */
int grainFrames()
{
    return granular::GranularStretcher ({ rate, rate }, numChannels, 0).getGrainFrames();
}

TEST (GranularStretcher, ShiftsPitchOfASteadySineAndKeepsItsLevel)
{
    constexpr double amplitude = 0.5, seconds = 2.0;
    // The measurement skips the fade-in (latency plus a grain) and the last grain.
    constexpr double settleSeconds = 0.3, tailSeconds = 0.1;
    // Within 5 cents the shift is inaudible (the smallest pitch difference heard is about 5-10 cents).
    // Zero crossings over more than a second resolve far less than a cent, so the bound measures the
    // stretcher: grains out of phase would move the crossings by a fraction of a period per hop,
    // which shows here as tens of cents.
    constexpr double toleranceCents = 5.0;
    // Each grain is a copy of the input at the shifted pitch; grains out of phase would cancel partly
    // and beat at the grain rate, which shows as dips of several dB between 10 ms windows.
    constexpr double levelToleranceDb = 1.0;
    constexpr double levelWindowSeconds = 0.010;

    struct Case
    {
        double frequency;
        double semitones;
        int runFrames;
        int log2HopAdjust = 0;
        double outputPerInputFrame = 1.0;
        granular::SampleRates rates{ rate, rate };
    };

    // 220 Hz in runs like the layer's, then other grain hops, durations and rates, then a kick's
    // fundamental, whose period is longer than a grain and needs most of the alignment search.
    const Case cases[] = {
        { 220.0, -12.0, 256 },        { 220.0, -12.0, 4096 },
        { 220.0, -5.0, 256 },         { 220.0, -5.0, 4096 },
        { 220.0, 7.0, 256 },          { 220.0, 7.0, 4096 },
        { 220.0, 12.0, 256 },         { 220.0, 12.0, 4096 },
        { 220.0, 0.0, 256 },          { 220.0, 0.0, 1000 },
        { 220.0, 7.0, 256, -2 },      { 220.0, 7.0, 256, -1 },
        { 220.0, -5.0, 256, 1 },      { 220.0, 0.0, 512, 0, 1.5 },
        { 220.0, 5.0, 512, 0, 0.75 }, { 220.0, 7.0, 480, 0, 44100.0 / 48000.0, { 48000, 44100 } },
        { 40.0, -12.0, 256 },         { 40.0, 7.0, 4096 },
        { 40.0, 12.0, 256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz, " << c.semitones << " semitones, runs of " << c.runFrames
                                           << ", hop adjust " << c.log2HopAdjust << ", " << c.outputPerInputFrame
                                           << " out per in, rates " << c.rates.input << " -> " << c.rates.output);

        const auto input = test::sine (c.frequency, seconds, c.rates.input, (float) amplitude, numChannels);
        Feed feed;
        feed.runFrames = [&c] (int) { return c.runFrames; };
        feed.pitch = [&c] (int) { return semitonesToRatio (c.semitones); };
        feed.outputPerInputFrame = c.outputPerInputFrame;
        feed.rates = c.rates;
        feed.log2HopAdjust = c.log2HopAdjust;
        const auto output = render (input, feed);

        const auto expected = c.frequency * semitonesToRatio (c.semitones);
        const auto start = (int) (settleSeconds * c.rates.output);
        const auto end = output.getNumSamples() - (int) (tailSeconds * c.rates.output);
        // Windows of whole periods, so a perfect sine has the same RMS in every one.
        const auto periods = std::ceil (levelWindowSeconds * expected);
        const auto window = (int) std::lround (periods * c.rates.output / expected);
        const auto inputRms = amplitude / std::sqrt (2.0);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            SCOPED_TRACE (::testing::Message() << "channel " << channel);
            const auto measured = test::zeroCrossingFrequency (output, channel, start, end - start, c.rates.output);
            EXPECT_NEAR (test::cents (measured, expected), 0.0, toleranceCents) << measured << " Hz, expected " << expected;

            double quietest = 1.0e9, loudest = 0.0;

            for (int at = start; at + window <= end; at += window)
            {
                const auto level = (double) test::rms (output, channel, at, window);
                quietest = std::min (quietest, level);
                loudest = std::max (loudest, level);
            }

            EXPECT_NEAR (test::decibels (quietest / inputRms), 0.0, levelToleranceDb);
            EXPECT_NEAR (test::decibels (loudest / inputRms), 0.0, levelToleranceDb);
        }
    }
}

TEST (GranularStretcher, PitchingUpRemovesWhatWouldPassNyquist)
{
    constexpr double seconds = 1.0, settleSeconds = 0.2;
    constexpr float amplitude = 0.5f;

    struct Case
    {
        double frequency;
        double semitones;
        // Level of the output relative to the input: 0 dB when the shifted tone is kept, far below
        // it when the tone would land above Nyquist and fold back at full level without a lowpass.
        double minDb, maxDb;
    };

    // The lowpass starts to fall at 90% of Nyquist, so tones well below it keep their level within
    // a fraction of a dB; those an octave above Nyquist lie in its stopband, some 40 dB down or more.
    const Case cases[] = {
        { 4000.0, 12.0, -0.5, 0.5 },     { 6000.0, 7.0, -0.5, 0.5 },       { 15000.0, 12.0, -200.0, -30.0 },
        { 9000.0, 24.0, -200.0, -30.0 }, { 12000.0, 19.0, -200.0, -30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz up " << c.semitones << " semitones");
        Feed feed;
        feed.pitch = [&c] (int) { return semitonesToRatio (c.semitones); };
        const auto input = test::sine (c.frequency, seconds, rate, amplitude, numChannels);
        const auto output = render (input, feed);
        const auto start = (int) (settleSeconds * rate);
        const auto level = test::rms (output, 0, start, output.getNumSamples() - start)
                           / test::rms (input, 0, start, input.getNumSamples() - start);

        EXPECT_GE (test::decibels (level), c.minDb);
        EXPECT_LE (test::decibels (level), c.maxDb);
    }
}

TEST (GranularStretcher, PitchOneReproducesTheInputAfterTheLatency)
{
    // Every grain lines up with the previous one exactly, so the windows sum to one and the output
    // is the input, delayed; only float rounding of the window sum remains.
    constexpr float tolerance = 1.0e-5f;
    constexpr unsigned seed = 7;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);

    const auto input = test::noise (seed, numChannels, rate, 0.5f);
    const auto output = render (input);
    const auto latency = latencyFrames();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float worst = 0.0f;

        for (int i = 0; i + latency < output.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (output.getSample (channel, i + latency) - input.getSample (channel, i)));

        EXPECT_LT (worst, tolerance) << "channel " << channel;
    }
}

TEST (GranularStretcher, ReturnsTheFramesAskedForAndKeepsTheLength)
{
    struct Case
    {
        const char* name;
        double outputPerInputFrame;
    };

    const Case cases[] = { { "same length", 1.0 }, { "longer", 1.37 }, { "shorter", 0.61 }, { "no output", 0.0 } };
    constexpr unsigned seed = 11;
    constexpr int totalFrames = 30000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.name << ", seed " << seed);
        std::mt19937 generator (seed);
        std::uniform_int_distribution<int> runLength (1, maxRunFrames);
        std::vector<int> runs;

        for (int total = 0; total < totalFrames; total += runs.back())
            runs.push_back (runLength (generator));

        const auto input = test::noise (seed, numChannels, totalFrames, 0.5f);
        Feed feed;
        feed.runFrames = [&runs] (int run) { return runs[(size_t) run]; };
        feed.pitch = [] (int run) { return 0.5 + 0.25 * (run % 7); };
        feed.outputPerInputFrame = c.outputPerInputFrame;

        // render checks every call's count; over the whole run the counts add up to the rounded request.
        const auto output = render (input, feed);
        long expected = 0, consumed = 0;

        for (auto frames : runs)
        {
            frames = std::min (frames, totalFrames - (int) consumed);
            expected += std::lround (frames * c.outputPerInputFrame);
            consumed += frames;
        }

        EXPECT_EQ (output.getNumSamples(), expected);

        if (c.outputPerInputFrame == 1.0)
        {
            EXPECT_EQ (output.getNumSamples(), totalFrames);
        }
    }
}

TEST (GranularStretcher, DelaysAClickByAFixedSmallLatency)
{
    // A few tens of ms at most, so the layer's preroll covers it comfortably.
    constexpr double maxLatencySeconds = 0.05;
    const auto latency = latencyFrames();
    EXPECT_GT (latency, 0);
    EXPECT_LE (latency, maxLatencySeconds * rate);

    struct Case
    {
        int clickFrame;
        int runFrames;
    };

    const Case cases[] = { { 3000, 256 }, { 10007, 4096 }, { 20011, 1000 }, { 4095, 4096 }, { 4096, 4096 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "click at " << c.clickFrame << ", runs of " << c.runFrames);
        juce::AudioBuffer<float> input (numChannels, 30000);
        input.clear();
        input.setSample (0, c.clickFrame, 1.0f);
        input.setSample (1, c.clickFrame, -0.5f);

        Feed feed;
        feed.runFrames = [&c] (int) { return c.runFrames; };
        const auto output = render (input, feed);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = output.getReadPointer (channel);
            const auto loudest = std::max_element (samples, samples + output.getNumSamples(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (loudest - samples, c.clickFrame + latency) << "channel " << channel;
            // Pitch one plays the click at its own level.
            EXPECT_NEAR (*loudest, input.getSample (channel, c.clickFrame), 1.0e-5f) << "channel " << channel;
        }
    }
}

TEST (GranularStretcher, ShiftedClicksArriveAroundTheSameLatency)
{
    // A shifted click is spread over the grains that read it; its energy stays centred on the
    // latency to within a millisecond or two of alignment. Grains placed by their start instead of
    // their centre would move it by (ratio - 1) half grains: 256 frames (5.8 ms) at ratio 0.5.
    constexpr double toleranceSeconds = 0.004;
    constexpr int clickFrame = 12000;
    const auto latency = latencyFrames();

    for (const auto semitones : { -12.0, -5.0, 7.0, 12.0 })
    {
        SCOPED_TRACE (::testing::Message() << semitones << " semitones");
        juce::AudioBuffer<float> input (numChannels, 30000);
        input.clear();
        input.setSample (0, clickFrame, 1.0f);
        input.setSample (1, clickFrame, 1.0f);

        Feed feed;
        feed.pitch = [semitones] (int) { return semitonesToRatio (semitones); };
        const auto output = render (input, feed);

        double energy = 0.0, moment = 0.0;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto power = (double) output.getSample (0, i) * output.getSample (0, i);
            energy += power;
            moment += power * i;
        }

        ASSERT_GT (energy, 0.0);
        EXPECT_NEAR (moment / energy, clickFrame + latency, toleranceSeconds * rate);
    }
}

TEST (GranularStretcher, PlaysAHitAsItCameInOneLatencyLateWhateverComesBeforeIt)
{
    // The first milliseconds of a hit come out as they went in, exactly one latency late, at every
    // shift: after quiet, after a soft pre-click, out of a noise floor, and a second hit soon after
    // a first (during the first one's attack, during its fade into the grains, and after it).
    // Grains read at the pitch ratio from the lead-in's start put the hit off by as much as the
    // ratio stretches the lead-in, and change its shape.
    constexpr int firstHit = 8000;
    constexpr int burstFrames = 220;  // 5 ms of a decaying 150 Hz tone, then quiet
    constexpr int checkedFrames = 60; // 1.4 ms: within the time the input itself plays
    constexpr float preClickLevel = 0.03f;
    constexpr float noiseLevel = 0.0018f; // -55 dBFS
    const auto latency = latencyFrames();

    struct Case
    {
        const char* name;
        int preClickAhead, noiseAhead, secondHitAfter; // frames; 0 for none
    };
    const Case cases[] = {
        { "after quiet", 0, 0, 0 },
        { "3 ms after a soft pre-click", 132, 0, 0 },
        { "out of 12 ms of noise", 0, 530, 0 },
        { "15 ms after a first hit", 0, 0, 660 },
        { "19 ms after a first hit", 0, 0, 840 },
        { "40 ms after a first hit", 0, 0, 1764 },
    };

    const auto addBurst = [] (juce::AudioBuffer<float>& audio, int at)
    {
        for (int i = 0; i < burstFrames; ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                audio.setSample (channel, at + i,
                                 (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * 150.0 * i / rate + 0.3 * channel)
                                          * std::exp (-i / 80.0)));
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> input (numChannels, 20000);
        input.clear();
        std::mt19937 random (3);
        std::uniform_real_distribution<float> uniform (-noiseLevel, noiseLevel);

        for (int i = firstHit - c.noiseAhead; i < firstHit; ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                input.setSample (channel, i, uniform (random));

        if (c.preClickAhead > 0)
            for (int channel = 0; channel < numChannels; ++channel)
                input.setSample (channel, firstHit - c.preClickAhead, preClickLevel);

        addBurst (input, firstHit);
        std::vector<int> hits{ firstHit };
        if (c.secondHitAfter > 0)
        {
            addBurst (input, firstHit + c.secondHitAfter);
            hits.push_back (firstHit + c.secondHitAfter);
        }

        for (const auto semitones : { -12.0, -5.0, 7.0, 12.0 })
        {
            SCOPED_TRACE (::testing::Message() << c.name << " at " << semitones << " semitones");
            Feed feed;
            feed.pitch = [semitones] (int) { return semitonesToRatio (semitones); };
            const auto output = render (input, feed);

            for (const auto hit : hits)
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < checkedFrames; ++i)
                        ASSERT_NEAR (output.getSample (channel, hit + latency + i), input.getSample (channel, hit + i), 1.0e-5f)
                            << "hit at " << hit << ", channel " << channel << ", frame " << i;
        }
    }
}

TEST (GranularStretcher, ChangesPitchBetweenCallsWithoutClicks)
{
    constexpr double frequency = 220.0, seconds = 2.0;
    constexpr float amplitude = 0.5f;
    constexpr double lowestRatio = 0.5, highestRatio = 2.0;
    constexpr unsigned seed = 3;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);

    // The output is a sum of windowed copies of the sine whose weights add up to one, so its slope
    // is at most the slope of the fastest copy plus that of the windows. A click jumps far more.
    const auto slopeBound = amplitude
                            * (2.0 * juce::MathConstants<double>::pi * frequency * highestRatio / rate
                               + 2.0 * juce::MathConstants<double>::pi / grainFrames());
    // Room for the small overshoot of cubic interpolation.
    constexpr double interpolationAllowance = 1.2;

    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> ratio (lowestRatio, highestRatio);
    std::vector<double> pitches;

    for (int run = 0; run * 256 < seconds * rate; ++run)
        pitches.push_back (ratio (generator));

    Feed feed;
    feed.pitch = [&pitches] (int run) { return pitches[(size_t) run]; };
    const auto output = render (test::sine (frequency, seconds, rate, amplitude, numChannels), feed);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        double steepest = 0.0;

        for (int i = 1; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (channel, i)));
            steepest = std::max (steepest, (double) std::abs (output.getSample (channel, i) - output.getSample (channel, i - 1)));
        }

        EXPECT_LT (steepest, slopeBound * interpolationAllowance) << "channel " << channel;
    }
}

TEST (GranularStretcher, StaysFiniteForAnySignalAndRatio)
{
    constexpr int frames = 20000;
    constexpr unsigned seed = 5;
    constexpr float dcLevel = 0.5f;
    // The windows sum to one and cubic interpolation is exact for a constant.
    constexpr float dcTolerance = 1.0e-4f;
    // Overlapping grains add at most their window weights, which sum to one, of the peak input
    // (plus the cubic interpolation's overshoot).
    constexpr float peakAllowance = 1.5f;

    struct Signal
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };

    const Signal signals[] = {
        { "silence", test::constant (0.0f, (double) frames / rate, rate, numChannels) },
        { "dc", test::constant (dcLevel, (double) frames / rate, rate, numChannels) },
        { "noise", test::noise (seed, numChannels, frames, 0.5f) },
        { "sine", test::sine (3000.0, (double) frames / rate, rate, 0.5f, numChannels) },
    };

    for (const auto& signal : signals)
    {
        const auto inputPeak = signal.audio.getMagnitude (0, frames);

        for (const auto ratio : { 0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0 })
        {
            SCOPED_TRACE (::testing::Message() << signal.name << " at ratio " << ratio << ", seed " << seed);
            Feed feed;
            feed.pitch = [ratio] (int) { return ratio; };
            const auto output = render (signal.audio, feed);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const auto sample = output.getSample (channel, i);
                    ASSERT_TRUE (std::isfinite (sample)) << "frame " << i;
                    ASSERT_LE (std::abs (sample), inputPeak * peakAllowance) << "frame " << i;
                }
            }

            if (std::string (signal.name) == "dc")
            {
                // Past the latency, the first grains' fade-in and the extra delay of ratios above 2
                // (a grain at ratio 4), every grain reads the constant.
                const auto settled = latencyFrames() + 3 * grainFrames();

                for (int i = settled; i < output.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (0, i), dcLevel, dcTolerance) << "frame " << i;
            }
        }
    }
}

TEST (GranularStretcher, ProcessNeitherAllocatesNorFrees)
{
    granular::GranularStretcher stretcher ({ rate, rate }, numChannels, 0);
    granular::Stream stream (stretcher, maxRunFrames, numChannels);

    const auto input = test::noise (13, numChannels, maxRunFrames, 0.5f);
    std::vector<float> left (maxRunFrames + outputSlackFrames), right (maxRunFrames + outputSlackFrames);
    const float* in[] = { input.getReadPointer (0), input.getReadPointer (1) };
    float* out[] = { left.data(), right.data() };

    struct Call
    {
        int frames;
        double outputPerInputFrame;
        double pitch;
    };

    const Call calls[] = { { 4096, 1.0, 1.0 }, { 256, 1.0, 0.25 }, { 4096, 1.0, 4.0 }, { 1, 1.0, 2.0 },
                           { 3000, 1.3, 0.7 }, { 4096, 0.5, 1.9 }, { 0, 0.0, 1.0 },    { 17, 1.0, 1.0 } };

    ScopedAllocationCounter counter;

    for (int repeat = 0; repeat < 4; ++repeat)
        for (const auto& call : calls)
            stream.process (in, out, call.frames, call.frames * call.outputPerInputFrame, call.pitch);

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.frees(), 0);
}

TEST (GranularStretcher, SameInputGivesTheSameOutput)
{
    constexpr unsigned seed = 17;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);

    auto input = test::noise (seed, numChannels, 40000, 0.2f);
    const auto tone = test::sine (110.0, 40000.0 / rate, rate, 0.3f, numChannels);

    for (int channel = 0; channel < numChannels; ++channel)
        input.addFrom (channel, 0, tone, channel, 0, input.getNumSamples());

    Feed feed;
    feed.runFrames = [] (int run) { return 100 + 397 * (run % 11); };
    feed.pitch = [] (int run) { return semitonesToRatio (-12.0 + 3.0 * (run % 9)); };

    const auto first = render (input, feed);
    EXPECT_TRUE (test::identical (render (input, feed), first));
}
TEST (GranularStretcher, ResetIsTheSameAsBuildingAnew)
{
    const auto first = test::noise (5, numChannels, 9000, 0.3f);
    const auto second = test::sine (150.0, 9000.0 / rate, rate, 0.4f, numChannels);

    granular::GranularStretcher stretcher ({ (int) rate, (int) rate }, numChannels, 0);
    granular::Stream stream (stretcher, maxRunFrames, numChannels);
    juce::AudioBuffer<float> out (numChannels, 9000);
    auto run = [&] (const juce::AudioBuffer<float>& input)
    {
        for (int start = 0; start < 9000; start += 1000)
        {
            const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
            float* outs[] = { out.getWritePointer (0, start), out.getWritePointer (1, start) };
            stream.process (in, outs, 1000, 1000.0, 1.5);
        }
    };

    run (first);
    {
        ScopedAllocationCounter counter;
        stream.reset();
        EXPECT_EQ (counter.allocations() + counter.frees(), 0);
    }
    run (second);

    const auto again = [&]
    {
        granular::GranularStretcher other ({ (int) rate, (int) rate }, numChannels, 0);
        granular::Stream otherStream (other, maxRunFrames, numChannels);
        juce::AudioBuffer<float> result (numChannels, 9000);
        for (int start = 0; start < 9000; start += 1000)
        {
            const float* in[] = { second.getReadPointer (0, start), second.getReadPointer (1, start) };
            float* outs[] = { result.getWritePointer (0, start), result.getWritePointer (1, start) };
            otherStream.process (in, outs, 1000, 1000.0, 1.5);
        }
        return result;
    }();

    EXPECT_TRUE (test::identical (out, again));
}
} // namespace
