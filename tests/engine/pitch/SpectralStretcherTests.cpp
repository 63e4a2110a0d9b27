#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AttackQuality.h"
#include "engine/pitch/spectral/ComplexFft.h"
#include "engine/pitch/spectral/SpectralStretcher.h"
#include "support/AllocationCounter.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
using spectral::SpectralStretcher;
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

constexpr double twoPi = 6.283185307179586;
constexpr float sampleRate = 44100.0f;
constexpr int stereo = 2;
constexpr double toneHz = 220.0;
constexpr float toneAmplitude = 0.5f;

// The stretcher's only error on a steady tone is float rounding in the transforms; 2 cents is the
// accuracy a tuned instrument needs, and the zero-crossing measurement over a second of a clean
// tone is good to well under a hundredth of that.
constexpr double pitchToleranceCents = 2.0;

// With no transposition the output is the input, delayed, except for the rounding of an
// 8192-point float FFT and its inverse.
constexpr float identityTolerance = 1.0e-5f;

Signal sine (double frequency, int length, float amplitude = toneAmplitude)
{
    Signal s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (twoPi * frequency * i / sampleRate);
    return s;
}

Signal noise (int length, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    Signal s ((size_t) length);
    for (auto& x : s)
        x = distribution (generator);
    return s;
}

Channels copies (const Signal& signal, int numChannels = stereo)
{
    return Channels ((size_t) numChannels, signal);
}

/** Streams every channel through the stretcher in blocks of blockSize frames (the last one may be
    shorter); beforeBlock, when given, runs before each block with the index of its first frame.
    Output frames the stretcher leaves unwritten stay NaN. */
Channels run (SpectralStretcher& stretch, const Channels& input, int blockSize, const std::function<void (int)>& beforeBlock = {})
{
    const auto length = (int) input.front().size();
    Channels output (input.size(), Signal ((size_t) length, std::numeric_limits<float>::quiet_NaN()));
    std::vector<const float*> in (input.size());
    std::vector<float*> out (input.size());

    for (int start = 0; start < length; start += blockSize)
    {
        const auto frames = std::min (blockSize, length - start);
        for (size_t c = 0; c < input.size(); ++c)
        {
            in[c] = input[c].data() + start;
            out[c] = output[c].data() + start;
        }

        if (beforeBlock)
            beforeBlock (start);

        stretch.process (in.data(), frames, out.data(), frames);
    }

    return output;
}

/** Feeds the first inputLatency() + outputLatency() frames to outputSeek() after a reset, then
    streams the rest; the result is aligned with the input. */
Channels runFromSeek (SpectralStretcher& stretch, const Channels& input, int blockSize)
{
    stretch.reset();
    const auto latency = stretch.inputLatency() + stretch.outputLatency();
    std::vector<const float*> in;
    Channels rest;
    for (const auto& channel : input)
    {
        in.push_back (channel.data());
        rest.emplace_back (channel.begin() + latency, channel.end());
    }

    stretch.outputSeek (in.data(), latency);
    return run (stretch, rest, blockSize);
}

double rms (const Signal& x, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / length);
}

/** Power left after removing the best-fitting sinusoid at frequency, relative to the total, in dB. */
double residualDecibels (const Signal& x, int start, int length, double frequency)
{
    const auto fit = test::fitSinusoid (x.data() + start, length, frequency, sampleRate);
    return 10.0 * std::log10 (std::max (fit.residualPower, 1.0e-30) / fit.totalPower);
}

int indexOfPeak (const Signal& x)
{
    const auto magnitude = [] (float a, float b) { return std::abs (a) < std::abs (b); };
    return (int) (std::max_element (x.begin(), x.end(), magnitude) - x.begin());
}

/** The output frame that plays input frame 0. */
int latencyOf (const SpectralStretcher& stretch)
{
    return stretch.inputLatency() + stretch.outputLatency();
}

/** The output with the latency removed: element n plays input frame n. */
Signal compensated (const Signal& output, int latency)
{
    return Signal (output.begin() + latency, output.end());
}

TEST (SpectralStretcher, DefaultPresetScalesWithTheSampleRate)
{
    struct Case
    {
        float rate;
        int block, interval;
    };

    for (const auto& c : { Case{ 44100.0f, 5292, 1323 }, Case{ 48000.0f, 5760, 1440 }, Case{ 96000.0f, 11520, 2880 } })
    {
        SCOPED_TRACE (c.rate);
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, c.rate);
        EXPECT_EQ (stretch.blockSamples(), c.block);
        EXPECT_EQ (stretch.intervalSamples(), c.interval);
        EXPECT_GT (stretch.inputLatency(), 0);
        EXPECT_GT (stretch.outputLatency(), 0);
    }
}

TEST (SpectralStretcher, TransposesASineToTheExactPitchAtTheSameLevel)
{
    struct Case
    {
        float semitones;
        int blockSize;
    };

    // Level: a steady partial keeps its amplitude; interpolating the moved peak between bins
    // loses a little of it, well under the 0.5 dB allowed. Purity: everything but the transposed
    // sine stays 40 dB down (a resampled or smeared tone would not).
    constexpr double levelToleranceDecibels = 0.5;
    constexpr double residualLimitDecibels = -40.0;

    const auto toneRms = toneAmplitude / std::sqrt (2.0);
    const auto measureLength = (int) sampleRate;

    for (const auto& c : { Case{ -12.0f, 256 }, Case{ -5.0f, 64 }, Case{ 7.0f, 256 }, Case{ 12.0f, 64 } })
    {
        SCOPED_TRACE ("semitones " + std::to_string (c.semitones) + ", blocks of " + std::to_string (c.blockSize));
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, sampleRate);
        stretch.setTransposeSemitones (c.semitones);

        // Skip the latency and one more block, so every frame measured saw only the steady tone.
        const auto start = latencyOf (stretch) + stretch.blockSamples();
        const auto output = run (stretch, copies (sine (toneHz, start + measureLength)), c.blockSize);
        const auto target = toneHz * std::exp2 (c.semitones / 12.0);

        for (int channel = 0; channel < stereo; ++channel)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel));
            const auto& y = output[(size_t) channel];
            const auto frequency = test::zeroCrossingFrequency (y.data(), start, measureLength, sampleRate);
            const auto error = test::cents (frequency, target);
            EXPECT_NEAR (error, 0.0, pitchToleranceCents);
            EXPECT_NEAR (20.0 * std::log10 (rms (y, start, measureLength) / toneRms), 0.0, levelToleranceDecibels);
            EXPECT_LT (residualDecibels (y, start, measureLength, target), residualLimitDecibels);

            if (channel == 0)
                RecordProperty ("centsError" + std::to_string ((int) c.semitones), std::to_string (error));
        }
    }
}

TEST (SpectralStretcher, ZeroSemitonesReproducesTheInputDelayed)
{
    constexpr unsigned seed = 1234;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    SpectralStretcher stretch;
    stretch.presetDefault (stereo, sampleRate);
    stretch.setTransposeSemitones (0.0f);

    const auto latency = latencyOf (stretch);
    const auto length = latency + (int) (0.5f * sampleRate);
    const Channels input{ sine (toneHz, length), noise (length, seed, 0.5f) };
    const auto output = run (stretch, input, 256);

    for (int channel = 0; channel < stereo; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        for (int n = 0; n < latency; ++n)
            ASSERT_NEAR (output[(size_t) channel][(size_t) n], 0.0f, identityTolerance) << "frame " << n;

        for (int n = 0; n + latency < length; ++n)
            ASSERT_NEAR (output[(size_t) channel][(size_t) (n + latency)], input[(size_t) channel][(size_t) n], identityTolerance)
                << "input frame " << n;
    }
}

TEST (SpectralStretcher, KeepsTheDurationOfATone)
{
    // A 0.4 s tone burst between silences. Resampling by an octave would make it 0.2 s or 0.8 s;
    // the window's smear moves its half-level edges by well under one interval.
    constexpr double burstStartSeconds = 0.2, burstSeconds = 0.4;
    constexpr int envelopeWindow = 441;

    for (const auto semitones : { -12.0f, 12.0f })
    {
        SCOPED_TRACE ("semitones " + std::to_string (semitones));
        SpectralStretcher stretch;
        stretch.presetDefault (1, sampleRate);
        stretch.setTransposeSemitones (semitones);

        const auto latency = latencyOf (stretch);
        const auto burstStart = (int) (burstStartSeconds * sampleRate);
        const auto burstLength = (int) (burstSeconds * sampleRate);
        Signal input ((size_t) (latency + 2 * burstStart + burstLength), 0.0f);
        const auto burst = sine (toneHz, burstLength);
        std::copy (burst.begin(), burst.end(), input.begin() + burstStart);

        const auto y = compensated (run (stretch, { input }, 256).front(), latency);
        const auto halfLevel = 0.5 * toneAmplitude / std::sqrt (2.0);

        int first = -1, last = -1;
        for (int start = 0; start + envelopeWindow <= (int) y.size(); start += envelopeWindow)
        {
            if (rms (y, start, envelopeWindow) > halfLevel)
            {
                if (first < 0)
                    first = start;
                last = start + envelopeWindow;
            }
        }

        const auto tolerance = stretch.intervalSamples();
        EXPECT_NEAR (first, burstStart, tolerance);
        EXPECT_NEAR (last - first, burstLength, tolerance);
    }
}

TEST (SpectralStretcher, WritesEveryOutputFrameWhateverTheBlockSize)
{
    // Frames are analysed at fixed points of the stream, so cutting it into other blocks must
    // not change a single sample.
    constexpr unsigned seed = 99;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const auto length = (int) (0.5f * sampleRate);
    auto mixed = noise (length, seed, 0.25f);
    const auto tone = sine (toneHz, length);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] += tone[i];
    const Channels input{ tone, mixed };

    const auto render = [&] (int blockSize)
    {
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, sampleRate);
        stretch.setTransposeSemitones (5.0f);
        return run (stretch, input, blockSize);
    };

    const auto reference = render (256);
    ASSERT_TRUE (test::allFinite (reference)) << "an output frame was left unwritten";

    for (const auto blockSize : { 1, 7, 64, 1000, 6000 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        const auto output = render (blockSize);
        ASSERT_TRUE (test::allFinite (output)) << "an output frame was left unwritten";
        EXPECT_EQ (output, reference);
    }
}

TEST (SpectralStretcher, DelaysAClickByTheReportedLatency)
{
    // Without transposition the click comes back whole at exactly the latency. Transposed, it
    // is still centred there: the frame centred on it moves every region without displacing it.
    struct Case
    {
        float semitones;
        float minimumPeak;
    };

    for (const auto& c : { Case{ 0.0f, 1.0f - identityTolerance }, Case{ 7.0f, 0.5f }, Case{ -12.0f, 0.5f } })
    {
        SCOPED_TRACE ("semitones " + std::to_string (c.semitones));
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, sampleRate);
        stretch.setTransposeSemitones (c.semitones);

        const auto latency = latencyOf (stretch);
        Signal click ((size_t) (2 * latency), 0.0f);
        click[0] = 1.0f;
        const auto output = run (stretch, copies (click), 64);

        for (const auto& y : output)
        {
            EXPECT_EQ (indexOfPeak (y), latency);
            EXPECT_GE (y[(size_t) latency], c.minimumPeak);
        }
    }
}

TEST (SpectralStretcher, KeepsAClickAfterSilenceInPlaceAndAsLoudAtAnyShift)
{
    // Clicks that start sounds after silence, away from any frame's centre, at different places in
    // each channel, and a second sound later in the stream: each comes out at its own place (plus
    // the latency) and at least as loud as 3 dB under what band-limited resampling leaves of it.
    // The loudest sample of a transposed click may fall a sample either side by rounding alone.
    constexpr float clickLevel = 0.5f;
    constexpr int placeTolerance = 1;
    const auto quietGap = (int) (0.4f * sampleRate);
    const std::vector<std::vector<int>> clicksPerChannel{ { (int) (0.3f * sampleRate) + 37, (int) (0.8f * sampleRate) + 555 },
                                                          { (int) (0.3f * sampleRate) + 340, (int) (0.8f * sampleRate) + 901 } };

    for (const auto semitones : { -12.0f, -5.0f, 1.0f, 7.0f, 12.0f })
    {
        SCOPED_TRACE ("semitones " + std::to_string (semitones));
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, sampleRate);
        stretch.setTransposeSemitones (semitones);
        const auto latency = latencyOf (stretch);

        Channels input (stereo, Signal ((size_t) (1.3f * sampleRate), 0.0f));
        for (size_t c = 0; c < input.size(); ++c)
            for (const auto at : clicksPerChannel[c])
                input[c][(size_t) at] = clickLevel;

        const auto output = run (stretch, input, 64);
        const auto expectedPeak = clickLevel * quality::resampledImpulsePeak (std::exp2 (semitones / 12.0));

        for (size_t c = 0; c < input.size(); ++c)
            for (const auto at : clicksPerChannel[c])
            {
                SCOPED_TRACE ("channel " + std::to_string (c) + ", click at " + std::to_string (at));
                const auto from = output[c].begin() + at + latency - quietGap / 2;
                const auto loudest =
                    std::max_element (from, from + quietGap, [] (float a, float b) { return std::abs (a) < std::abs (b); });
                EXPECT_NEAR ((int) (loudest - output[c].begin()), at + latency, placeTolerance);
                EXPECT_GE (test::decibels (std::abs (*loudest) / expectedPeak), -3.0);
            }
    }
}

TEST (SpectralStretcher, OutputSeekStartsTheOutputWithTheSound)
{
    // A sound that opens with a click: without pre-roll the click comes a latency late; after
    // outputSeek it is in the first millisecond of the output.
    const auto oneMillisecond = (int) (0.001f * sampleRate);

    for (const auto semitones : { 0.0f, 7.0f, -12.0f })
    {
        SCOPED_TRACE ("semitones " + std::to_string (semitones));
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, sampleRate);
        stretch.setTransposeSemitones (semitones);

        const auto latency = latencyOf (stretch);
        Signal sound ((size_t) (3 * latency), 0.0f);
        sound[0] = 1.0f;
        const auto decay = sine (toneHz, (int) sound.size(), 0.2f);
        for (size_t i = 1; i < sound.size(); ++i)
            sound[i] = decay[i] * std::exp (-(float) i / (0.05f * sampleRate));

        // A transposed click is smeared over a few samples, so its loudest one may fall a sample
        // either side of the latency, by rounding alone.
        const auto late = run (stretch, copies (sound), 64);
        EXPECT_GE (indexOfPeak (late.front()), latency - oneMillisecond);

        const auto seeked = runFromSeek (stretch, copies (sound), 64);
        for (const auto& y : seeked)
            EXPECT_LT (indexOfPeak (y), oneMillisecond);
    }
}

TEST (SpectralStretcher, OutputSeekGivesASteadyToneFullLevelFromTheStart)
{
    // Untransposed, the output is the sound itself from the first frame. Transposed, the first
    // frames are made from windows that are partly before the sound; the level stays within
    // 2 dB of the steady level in every piece of two input periods (a whole number of output
    // periods at these transpositions) from the start, where a latency gap would be silence.
    constexpr double levelToleranceDecibels = 2.0;
    const auto piece = (int) std::lround (2.0 * sampleRate / toneHz);
    const auto toneRms = toneAmplitude / std::sqrt (2.0);

    for (const auto semitones : { 0.0f, 7.0f, -12.0f, 12.0f })
    {
        SCOPED_TRACE ("semitones " + std::to_string (semitones));
        SpectralStretcher stretch;
        stretch.presetDefault (stereo, sampleRate);
        stretch.setTransposeSemitones (semitones);

        const auto length = 3 * latencyOf (stretch);
        const auto tone = sine (toneHz, length);
        const auto output = runFromSeek (stretch, copies (tone), 256);
        const auto& y = output.front();

        if (semitones == 0.0f)
        {
            for (size_t n = 0; n < y.size(); ++n)
                ASSERT_NEAR (y[n], tone[n], identityTolerance) << "frame " << n;
        }

        for (int start = 0; start + piece <= stretch.blockSamples(); start += piece)
            EXPECT_NEAR (20.0 * std::log10 (rms (y, start, piece) / toneRms), 0.0, levelToleranceDecibels)
                << "from frame " << start;
    }
}

TEST (SpectralStretcher, FollowsATranspositionChangeWithinAnInterval)
{
    // The voice sets the transposition before every 64-frame block; it jumps once, on a block
    // boundary. The next frame (at most one interval later) already uses the new value, so the
    // output departs from an unchanged run then; once the last frame that saw the old value has
    // played out, the tone is at the new pitch.
    struct Case
    {
        float from, to;
    };

    constexpr int blockSize = 64;
    // A frame's window rises from zero; it takes a few hundred frames to weigh 1e-3.
    constexpr float departure = 1.0e-3f;
    constexpr int windowRiseFrames = 600;

    for (const auto& c : { Case{ 0.0f, 12.0f }, Case{ 7.0f, -5.0f }, Case{ -12.0f, 0.0f } })
    {
        SCOPED_TRACE ("from " + std::to_string (c.from) + " to " + std::to_string (c.to));

        SpectralStretcher changing, steady;
        changing.presetDefault (stereo, sampleRate);
        steady.presetDefault (stereo, sampleRate);

        const auto latency = latencyOf (changing);
        const auto interval = changing.intervalSamples();
        const auto switchFrame = 600 * blockSize;
        const auto measureLength = (int) (0.4f * sampleRate);
        const auto length = switchFrame + latency + changing.blockSamples() + interval + measureLength;
        const auto input = copies (sine (toneHz, length));

        const auto changed = run (changing, input, blockSize,
                                  [&] (int frame) { changing.setTransposeSemitones (frame < switchFrame ? c.from : c.to); });
        const auto unchanged = run (steady, input, blockSize, [&] (int) { steady.setTransposeSemitones (c.from); });

        ASSERT_TRUE (test::allFinite (changed));
        const auto& y = changed.front();
        const auto& reference = unchanged.front();

        int firstDifference = -1;
        for (int n = 0; n < length && firstDifference < 0; ++n)
            if (std::abs (y[(size_t) n] - reference[(size_t) n]) > departure)
                firstDifference = n;

        EXPECT_GE (firstDifference, switchFrame);
        EXPECT_LE (firstDifference, switchFrame + interval + windowRiseFrames);

        const auto newStart = switchFrame + interval + latency + changing.blockSamples();
        EXPECT_NEAR (test::cents (test::zeroCrossingFrequency (y.data(), newStart, measureLength, sampleRate),
                                  toneHz * std::exp2 (c.to / 12.0)),
                     0.0, pitchToleranceCents);

        // No clicks: a sum of two overlapping grains of the tone, at the higher of the two
        // pitches, moves by at most twice the steepest step of the tone itself.
        const auto highest = toneHz * std::exp2 (std::max (c.from, c.to) / 12.0);
        const auto largestStep = 2.0 * toneAmplitude * twoPi * highest / sampleRate;
        double steepest = 0.0;
        for (size_t n = 1; n < y.size(); ++n)
            steepest = std::max (steepest, (double) std::abs (y[n] - y[n - 1]));
        EXPECT_LT (steepest, largestStep);
    }
}

TEST (SpectralStretcher, AllocatesNothingAfterConfigure)
{
    SpectralStretcher stretch;
    stretch.presetDefault (stereo, sampleRate);

    const auto latency = latencyOf (stretch);
    const auto length = 2 * stretch.blockSamples();
    const auto tone = sine (toneHz, length);
    Signal left ((size_t) length), right ((size_t) length);
    const float* in[] = { tone.data(), tone.data() };
    float* out[] = { left.data(), right.data() };

    ScopedAllocationCounter counter;

    stretch.setTransposeSemitones (7.0f);
    for (const auto blockSize : { 1, 64, 6000 })
        stretch.process (in, blockSize, out, blockSize);

    stretch.reset();
    stretch.setTransposeFactor (0.5f);
    stretch.outputSeek (in, latency);
    stretch.process (in, length, out, length);

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.frees(), 0);
}

TEST (SpectralStretcher, ResetMatchesAFreshConfiguration)
{
    constexpr unsigned seed = 7;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const auto length = (int) (0.3f * sampleRate);
    const Channels input{ sine (toneHz, length), sine (3.3 * toneHz, length) };

    // It ends between two frames, so after it the next frame is due at another point than after a reset.
    const auto otherLength = length / 2 + 101;
    const Channels other{ noise (otherLength, seed), noise (otherLength, seed + 1) };

    SpectralStretcher stretch;
    stretch.presetDefault (stereo, sampleRate);
    stretch.setTransposeSemitones (5.0f);
    const auto fresh = run (stretch, input, 256);

    // Leave audio and phase history of something else in flight, then reset.
    stretch.setTransposeSemitones (-7.0f);
    run (stretch, other, 100);
    stretch.reset();
    stretch.setTransposeSemitones (5.0f);
    EXPECT_EQ (run (stretch, input, 256), fresh);
}

TEST (SpectralStretcher, StaysFiniteAndBoundedOnHardInput)
{
    // Full-scale input, transposed as far as two octaves either way or jumping between the two
    // every block. Overlapping moved regions can add up, but never beyond a few times full scale.
    constexpr float bound = 4.0f;
    constexpr unsigned seed = 2024;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const auto length = (int) (0.4f * sampleRate);
    struct Input
    {
        const char* name;
        Signal signal;
    };
    const Input inputs[] = { { "silence", Signal ((size_t) length, 0.0f) },
                             { "DC", Signal ((size_t) length, 1.0f) },
                             { "noise", noise (length, seed) } };

    for (const auto& input : inputs)
    {
        for (const auto pattern : { -24, 24, 0 })
        {
            SCOPED_TRACE (std::string (input.name) + ", pattern " + std::to_string (pattern));
            SpectralStretcher stretch;
            stretch.presetDefault (stereo, sampleRate);

            int block = 0;
            const auto output = run (stretch, copies (input.signal), 64,
                                     [&] (int)
                                     {
                                         const auto semitones =
                                             pattern != 0 ? (float) pattern : (block % 2 == 0 ? -24.0f : 24.0f);
                                         stretch.setTransposeSemitones (semitones);
                                         ++block;
                                     });

            ASSERT_TRUE (test::allFinite (output));
            for (const auto& y : output)
            {
                const auto loudest = std::abs (y[(size_t) indexOfPeak (y)]);
                EXPECT_LT (loudest, bound);
                if (std::string (input.name) == "silence")
                {
                    EXPECT_EQ (loudest, 0.0f);
                }
            }
        }
    }
}

TEST (SpectralStretcher, ChannelsDoNotLeakIntoEachOther)
{
    // Channels are transformed two at a time in one complex FFT; each must still come out as if
    // it had been processed alone. Three channels cover a pair and a single. Once the tones are
    // steady the only difference allowed is the rounding of the shared transform. (Around the
    // onset, discrete choices such as which bins form a region can tip either way on rounding.)
    constexpr float tolerance = 1.0e-5f;
    const auto length = (int) (0.4f * sampleRate);

    Signal offsetTone = sine (1000.0, length, 0.3f);
    for (auto& x : offsetTone)
        x += 0.2f;
    const Channels input{ sine (toneHz, length), sine (3.1 * toneHz, length, 0.8f), offsetTone };

    SpectralStretcher together;
    together.configure (3, 4096, 1024);
    together.setTransposeSemitones (7.0f);
    const auto output = run (together, input, 256);

    for (size_t channel = 0; channel < input.size(); ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        SpectralStretcher alone;
        alone.configure (1, 4096, 1024);
        alone.setTransposeSemitones (7.0f);
        const auto single = run (alone, { input[channel] }, 256).front();

        float largestDifference = 0.0f;
        for (auto n = (size_t) (2 * latencyOf (alone)); n < single.size(); ++n)
            largestDifference = std::max (largestDifference, std::abs (single[n] - output[channel][n]));
        EXPECT_LT (largestDifference, tolerance);
        EXPECT_GT (rms (single, length / 2, length / 4), 0.1);
    }
}

using spectral::ComplexFft;
using ComplexSignal = std::vector<ComplexFft::Complex>;

ComplexSignal complexNoise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    ComplexSignal s ((size_t) length);
    for (auto& x : s)
        x = { distribution (generator), distribution (generator) };
    return s;
}

/** The discrete Fourier transform by its definition, in double precision; the inverse scaled by 1 / N. */
std::vector<std::complex<double>> directDft (const ComplexSignal& x, bool inverse)
{
    const auto n = x.size();
    std::vector<std::complex<double>> roots (n), result (n);
    for (size_t k = 0; k < n; ++k)
        roots[k] = std::polar (1.0, (inverse ? twoPi : -twoPi) * (double) k / (double) n);

    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (size_t t = 0; t < n; ++t)
        {
            const auto& w = roots[(k * t) % n];
            const std::complex<double> v (x[t].real(), x[t].imag());
            sum += std::complex<double> (v.real() * w.real() - v.imag() * w.imag(), v.real() * w.imag() + v.imag() * w.real());
        }
        result[k] = inverse ? sum / (double) n : sum;
    }

    return result;
}

double largestMagnitude (const std::vector<std::complex<double>>& x)
{
    double largest = 0.0;
    for (const auto& v : x)
        largest = std::max (largest, std::abs (v));
    return largest;
}

// The butterflies run in double precision, so each output is the exact transform of the float
// input rounded once to float: off by at most half a unit in its last place, 2^-24 of its
// magnitude (the double-precision error is a billion times smaller). Rounding every stage to
// float, as an all-float FFT does, already exceeds this bound at 256 points.
const double halfUnitInLastPlace = std::ldexp (1.0, -24);

TEST (ComplexFft, MatchesADirectDftOnNoise)
{
    constexpr unsigned seed = 31;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    for (const auto order : { 0, 1, 2, 3, 5, 8, 11, 13 })
    {
        for (const auto inverse : { false, true })
        {
            SCOPED_TRACE ("size " + std::to_string (1 << order) + (inverse ? ", inverse" : ", forward"));
            const auto input = complexNoise (1 << order, seed + (unsigned) order);
            ComplexFft fft;
            fft.prepare (order);
            ASSERT_EQ (fft.size(), 1 << order);

            ComplexSignal output (input.size());
            fft.perform (input.data(), output.data(), inverse);
            const auto reference = directDft (input, inverse);
            const auto scale = largestMagnitude (reference);

            double largestError = 0.0;
            for (size_t k = 0; k < input.size(); ++k)
                largestError =
                    std::max (largestError, std::abs (std::complex<double> (output[k].real(), output[k].imag()) - reference[k]));

            EXPECT_LE (largestError, halfUnitInLastPlace * scale);
        }
    }
}

TEST (ComplexFft, InPlaceEqualsOutOfPlaceAndTheInverseUndoesTheForward)
{
    constexpr unsigned seed = 47;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    constexpr int order = 13;
    const auto input = complexNoise (1 << order, seed);

    ComplexFft fft;
    fft.prepare (order);
    ComplexSignal outOfPlace (input.size());
    fft.perform (input.data(), outOfPlace.data(), false);

    auto inPlace = input;
    fft.perform (inPlace.data(), inPlace.data(), false);
    EXPECT_EQ (inPlace, outOfPlace);

    // The forward transform's rounding errors, each at most half a unit in the last place of its
    // bin, reach a sample through the inverse as at most their mean; the inverse then rounds
    // once more.
    double meanBin = 0.0;
    for (const auto& x : outOfPlace)
        meanBin += std::abs (x) / (double) outOfPlace.size();

    fft.perform (inPlace.data(), inPlace.data(), true);
    for (size_t t = 0; t < input.size(); ++t)
        ASSERT_LE (std::abs (inPlace[t] - input[t]), halfUnitInLastPlace * (meanBin + std::abs (input[t])) * 1.01) << "at " << t;
}

TEST (ComplexFft, NeverAllocatesAfterPrepare)
{
    // Every size a stretcher can use, from the smallest block up to a block at 384 kHz.
    for (int order = 4; order <= 16; ++order)
    {
        SCOPED_TRACE (order);
        ComplexFft fft;
        fft.prepare (order);
        auto data = complexNoise (1 << order, 3);

        ScopedAllocationCounter counter;
        fft.perform (data.data(), data.data(), false);
        fft.perform (data.data(), data.data(), true);
        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_EQ (counter.frees(), 0);
    }
}
} // namespace
