#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "KickQuality.h"
#include "engine/Layer.h"
#include "engine/pitch/PitchEngineType.h"
#include "engine/pitch/SoundTouchPitchEngine.h"
#include "engine/pitch/StreamResampler.h"
#include "support/AllocationCounter.h"
#include "support/AudioAssertions.h"
#include "support/EngineRun.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr double nyquist = rate / 2.0;
constexpr int stereo = 2;
constexpr double twoPi = 6.283185307179586;

// The resampler's design: within 0.01 dB up to 0.76 of the Nyquist frequency, and at least 90 dB
// down from the Nyquist frequency on. Its kernel table, read by linear interpolation, adds errors
// near -100 dB, so both figures hold as measured.
constexpr double passbandToleranceDecibels = 0.01;
constexpr double stopbandDecibels = -90.0;

/** A sine computed in double precision, so the input carries no error the resampler could be blamed for. */
juce::AudioBuffer<float> tone (double frequency, int length, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> audio (stereo, length);
    for (int c = 0; c < stereo; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, amplitude * (float) std::sin (twoPi * frequency * i / rate));
    return audio;
}

/** Streams input through a resampler in writes of writeFrames, reading all the output there is
    after each write, as the SoundTouch engine does; beforeWrite, when given, runs before each
    write with the index of its first frame. */
juce::AudioBuffer<float> resample (StreamResampler& resampler, const juce::AudioBuffer<float>& input, int writeFrames,
                                   const std::function<void (int)>& beforeWrite = {})
{
    // Enough room for the slowest ratio a test uses.
    juce::AudioBuffer<float> output (input.getNumChannels(), 8 * input.getNumSamples() + 1024);
    std::vector<const float*> in ((size_t) input.getNumChannels());
    std::vector<float*> out ((size_t) input.getNumChannels());
    int written = 0;

    for (int start = 0; start < input.getNumSamples(); start += writeFrames)
    {
        if (beforeWrite)
            beforeWrite (start);

        const auto frames = std::min (writeFrames, input.getNumSamples() - start);
        for (int c = 0; c < input.getNumChannels(); ++c)
            in[(size_t) c] = input.getReadPointer (c, start);

        EXPECT_EQ (resampler.write (in.data(), frames), frames);

        for (;;)
        {
            for (int c = 0; c < input.getNumChannels(); ++c)
                out[(size_t) c] = output.getWritePointer (c, written);

            const auto made = resampler.read (out.data(), std::min (256, output.getNumSamples() - written));
            if (made == 0)
                break;
            written += made;
        }
    }

    output.setSize (input.getNumChannels(), written, true);
    return output;
}

struct SinusoidFit
{
    double gainDecibels;     // of the fitted sinusoid relative to the given amplitude
    double residualDecibels; // of everything else, relative to the power of that amplitude's sine
};

/** Least-squares fit of a sinusoid of a known frequency to a range of one channel. */
SinusoidFit fitSinusoid (const juce::AudioBuffer<float>& audio, int start, int length, double frequency, double amplitude)
{
    const auto fit = test::fitSinusoid (audio.getReadPointer (0, start), length, frequency, rate);
    const auto sinePower = amplitude * amplitude / 2.0;
    return { test::decibels (fit.amplitude / amplitude), 10.0 * std::log10 (std::max (fit.residualPower / sinePower, 1.0e-30)) };
}

TEST (StreamResampler, PlaysAToneAtItsFrequencyTimesTheRatio)
{
    // The read position advances by exactly the ratio (in double precision), so the only error
    // is the zero-crossing measurement's, far below a hundredth of a cent over a second.
    constexpr double toleranceCents = 0.01;
    constexpr double inputHz = 440.0;

    for (const auto ratio : { 0.25, 0.5, 0.7491535384, 1.0, 1.3348398541, 2.0, 3.9 })
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        StreamResampler resampler;
        resampler.prepare (stereo, 0.25, 4.0, 256);
        resampler.setRatio (ratio);

        const auto output = resample (resampler, tone (inputHz, (int) (2.0 * rate * std::max (1.0, ratio))), 256);
        ASSERT_GE (output.getNumSamples(), (int) (1.6 * rate));
        const auto measured = test::zeroCrossingFrequency (output, 0, (int) (0.3 * rate), (int) rate, rate);
        EXPECT_NEAR (test::cents (measured, inputHz * ratio), 0.0, toleranceCents) << "measured " << measured << " Hz";
        EXPECT_NEAR (test::cents (test::zeroCrossingFrequency (output, 1, (int) (0.3 * rate), (int) rate, rate), inputHz * ratio),
                     0.0, toleranceCents);
    }
}

TEST (StreamResampler, KeepsThePassbandAndRemovesWhatWouldFoldBack)
{
    // Rows: the ratio and an input tone as a fraction of the input's Nyquist frequency. Where the
    // tone lands below the output's Nyquist frequency it must come out at full level with nothing
    // else beside it (no images when reading slowly, no aliases when reading fast); where it would
    // land above, it must be gone rather than folded back.
    struct Case
    {
        double ratio;
        double inputFraction;
    };

    const Case cases[] = {
        { 0.25, 0.7 }, { 0.5, 0.7 }, { 1.0, 0.7 }, { 1.0, 0.05 }, { 1.5, 0.45 }, { 1.5, 0.7 }, { 2.0, 0.35 }, { 2.0, 0.55 },
        { 2.0, 0.9 },  { 3.3, 0.2 }, { 3.3, 0.4 }, { 4.0, 0.18 }, { 4.0, 0.3 },  { 4.0, 0.6 }, { 4.0, 0.95 },
    };

    constexpr float amplitude = 0.5f;
    const auto length = (int) (1.5 * rate);

    for (const auto& c : cases)
    {
        const auto inputHz = c.inputFraction * nyquist;
        const auto outputFraction = c.inputFraction * c.ratio;
        SCOPED_TRACE ("ratio " + std::to_string (c.ratio) + ", tone at " + std::to_string (c.inputFraction)
                      + " of Nyquist, lands at " + std::to_string (outputFraction));

        StreamResampler resampler;
        resampler.prepare (stereo, 0.25, 4.0, 256);
        resampler.setRatio (c.ratio);
        const auto output = resample (resampler, tone (inputHz, length, amplitude), 256);

        // The middle, away from the start from silence and the end of the input.
        const auto start = 2048, measured = output.getNumSamples() - 2 * start;
        ASSERT_GT (measured, 8192);

        if (outputFraction < 1.0)
        {
            ASSERT_LT (outputFraction, 0.76) << "a row in the transition band checks nothing";
            const auto fit = fitSinusoid (output, start, measured, inputHz * c.ratio, amplitude);
            EXPECT_NEAR (fit.gainDecibels, 0.0, passbandToleranceDecibels);
            EXPECT_LT (fit.residualDecibels, stopbandDecibels);
        }
        else
        {
            EXPECT_LT (test::decibels (test::rms (output, 0, start, measured) / (amplitude / std::sqrt (2.0))), stopbandDecibels);
        }
    }
}

TEST (StreamResampler, FirstOutputFrameIsCentredOnTheFirstInputFrame)
{
    // An impulse at input frame 1200 comes out at output frame 1200 / ratio: nothing is delayed.
    // At its centre the kernel weighs it by the lowpass cutoff in cycles per input frame.
    constexpr int impulseFrame = 1200;

    for (const auto ratio : { 0.25, 0.5, 1.0, 1.5, 2.0, 4.0 })
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        StreamResampler resampler;
        resampler.prepare (stereo, 0.25, 4.0, 256);
        resampler.setRatio (ratio);

        juce::AudioBuffer<float> impulse (stereo, 4 * impulseFrame);
        impulse.clear();
        impulse.setSample (0, impulseFrame, 1.0f);
        impulse.setSample (1, impulseFrame, 1.0f);
        const auto output = resample (resampler, impulse, 64);

        const auto expectedFrame = (int) std::lround (impulseFrame / ratio);
        ASSERT_GT (output.getNumSamples(), expectedFrame);
        EXPECT_EQ (test::peak (output, 0), std::abs (output.getSample (0, expectedFrame)));
        EXPECT_LT (std::abs (output.getSample (0, expectedFrame - 1)), test::peak (output, 0));
        EXPECT_LT (std::abs (output.getSample (0, expectedFrame + 1)), test::peak (output, 0));
        EXPECT_NEAR (output.getSample (0, expectedFrame), StreamResampler::cutoffPerNyquist * std::min (1.0, 1.0 / ratio),
                     1.0e-5);
    }
}

TEST (StreamResampler, OutputDoesNotDependOnHowTheInputIsSplit)
{
    constexpr unsigned seed = 99;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    const auto input = test::noise (seed, stereo, (int) (0.5 * rate), 0.5f);

    for (const auto ratio : { 0.37, 1.0, 2.7 })
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        StreamResampler resampler;
        resampler.prepare (stereo, 0.25, 4.0, 256);
        resampler.setRatio (ratio);
        const auto whole = resample (resampler, input, 256);

        for (const auto writeFrames : { 1, 7, 100 })
        {
            SCOPED_TRACE ("writes of " + std::to_string (writeFrames));
            resampler.reset();
            ASSERT_TRUE (test::identical (resample (resampler, input, writeFrames), whole));
        }
    }
}

TEST (StreamResampler, ResetMatchesAFreshPrepare)
{
    constexpr unsigned seed = 5;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    const auto input = tone (330.0, (int) (0.3 * rate));

    StreamResampler resampler;
    resampler.prepare (stereo, 0.25, 4.0, 256);
    resampler.setRatio (1.7);
    const auto fresh = resample (resampler, input, 256);

    // Something else in flight, ending between output frames, then a reset.
    resampler.setRatio (0.31);
    resample (resampler, test::noise (seed, stereo, 1001, 0.5f), 256);
    resampler.reset();
    resampler.setRatio (1.7);
    const auto again = resample (resampler, input, 256);

    ASSERT_EQ (again.getNumSamples(), fresh.getNumSamples());
    for (int i = 0; i < fresh.getNumSamples(); ++i)
        ASSERT_EQ (again.getSample (0, i), fresh.getSample (0, i)) << "frame " << i;
}

TEST (StreamResampler, TakesOnlyTheInputItHasRoomFor)
{
    // Written dry after every write, it always takes a whole write of the prepared size, at either
    // end of the ratio range. Written without reading, it stops taking input rather than overwrite
    // what the next output frame needs.
    constexpr int maxWrite = 256;
    const auto input = test::noise (3, stereo, 64 * maxWrite, 0.5f);
    const float* in[] = { input.getReadPointer (0), input.getReadPointer (1) };

    for (const auto ratio : { 0.25, 4.0 })
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        StreamResampler resampler;
        resampler.prepare (stereo, 0.25, 4.0, maxWrite);
        resampler.setRatio (ratio);
        resample (resampler, input, maxWrite);

        resampler.reset();
        const auto taken = resampler.write (in, input.getNumSamples());
        EXPECT_GE (taken, maxWrite);
        EXPECT_LT (taken, input.getNumSamples());
        EXPECT_EQ (resampler.write (in, 1), 0);
    }
}

TEST (StreamResampler, NeverAllocatesAfterPrepare)
{
    const auto input = test::noise (11, stereo, 256, 0.5f);
    const float* in[] = { input.getReadPointer (0), input.getReadPointer (1) };
    juce::AudioBuffer<float> output (stereo, 256);
    float* out[] = { output.getWritePointer (0), output.getWritePointer (1) };

    StreamResampler resampler;
    resampler.prepare (stereo, 0.25, 4.0, 256);

    ScopedAllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        resampler.setRatio (block % 2 == 0 ? 0.25 + block * 0.01 : 4.0 - block * 0.01);
        resampler.write (in, 1 + block % 256);
        while (resampler.read (out, 256) > 0)
        {
        }

        if (block % 50 == 0)
            resampler.reset();
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.frees(), 0);
}

TEST (SoundTouchPitchEngine, ShiftedHighTonesDoNotFoldBack)
{
    // A tone that the shift would carry above the Nyquist frequency must vanish, not come back as
    // a tone below it. SoundTouch's stretch adds sidebands only within a few hundred hertz of the
    // tone, which the resampler's lowpass removes with it. Tones that stay below 0.76 of the
    // Nyquist frequency come through at the level they went in at; the overlap-add of the stretch
    // keeps the level of a steady tone within a decibel.
    constexpr double levelToleranceDecibels = 1.0;

    struct Case
    {
        float semitones;
        double inputHz;
    };

    const Case cases[] = { { 12.0f, 3000.0 }, { 12.0f, 13000.0 }, { 12.0f, 16000.0 }, { 7.0f, 5000.0 },   { 7.0f, 16000.0 },
                           { 24.0f, 2000.0 }, { 24.0f, 6000.0 },  { 24.0f, 9000.0 },  { -12.0f, 8000.0 }, { -24.0f, 6000.0 } };

    constexpr float amplitude = 0.5f;
    const auto inputRms = amplitude / std::sqrt (2.0);

    for (const auto& c : cases)
    {
        const auto outputHz = c.inputHz * std::exp2 (c.semitones / 12.0);
        SCOPED_TRACE (std::to_string (c.inputHz) + " Hz shifted by " + std::to_string (c.semitones) + " semitones to "
                      + std::to_string (outputHz) + " Hz");

        SoundTouchPitchEngine engine;
        engine.prepare (rate, stereo);
        engine.setPitchSemitones (c.semitones);
        const auto output = test::runThroughEngine (engine, tone (c.inputHz, (int) (1.5 * rate), amplitude));
        ASSERT_GT (output.getNumSamples(), (int) rate);

        const auto level = test::decibels (test::rms (output, 0, (int) (0.2 * rate), (int) (0.8 * rate)) / inputRms);

        if (outputHz < nyquist)
        {
            ASSERT_LT (outputHz, 0.76 * nyquist) << "a row in the transition band checks nothing";
            EXPECT_NEAR (level, 0.0, levelToleranceDecibels);
        }
        else
        {
            EXPECT_LT (level, stopbandDecibels);
        }
    }
}

TEST (SoundTouchPitchEngine, StartsTheShiftedSoundWithTheInput)
{
    // A click at the very start of a sound comes out on the first output frame, whatever the
    // shift, exactly as it went in: the attack is played as it is before the shifted sound takes
    // over, so it keeps its place and its level (band-limited resampling would leave the cutoff's
    // share of it and spread the rest), and nothing of it is repeated later.
    constexpr float tailLevel = 0.01f;

    for (const auto semitones : { -24.0f, -12.0f, -5.0f, 7.0f, 12.0f, 24.0f })
    {
        SCOPED_TRACE ("semitones " + std::to_string (semitones));
        SoundTouchPitchEngine engine;
        engine.prepare (rate, stereo);
        engine.setPitchSemitones (semitones);

        juce::AudioBuffer<float> sound (stereo, (int) (0.5 * rate));
        sound.clear();
        sound.setSample (0, 0, 1.0f);
        sound.setSample (1, 0, 1.0f);
        const auto output = test::runThroughEngine (engine, sound);
        ASSERT_GT (output.getNumSamples(), (int) (0.25 * rate));

        EXPECT_EQ (output.getSample (0, 0), 1.0f);
        EXPECT_LT (test::peak (output, 0, 1), tailLevel);
    }
}

TEST (SoundTouchPitchEngine, TheVoicesFlushDrainsTheWholeSound)
{
    // After a sound ends, a voice pushes chunks of silence while its flush countdown lasts. The
    // stretch holds back up to one processing sequence of what it is given, and the resampler half
    // its kernel; the output is aligned with the input, so once all of the sound is through there
    // are at least as many output frames as sound frames, at every host rate. When it lengthens
    // (pitch up) the stretch blurs the last few tens of milliseconds into the silence after them,
    // as SoundTouch always has; before those the sound is at full level.
    constexpr int chunk = 256;
    constexpr float amplitude = 0.5f;
    constexpr double toneHz = 200.0;

    for (const auto hostRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto semitones : { -36.0f, -12.0f, 12.0f, 36.0f })
        {
            SCOPED_TRACE (std::to_string (hostRate) + " Hz, semitones " + std::to_string (semitones));
            SoundTouchPitchEngine engine;
            engine.prepare (hostRate, stereo);
            engine.setPitchSemitones (semitones);

            const auto soundFrames = chunk * (int) (0.3 * hostRate / chunk);
            std::vector<float> sound ((size_t) soundFrames), silence ((size_t) chunk, 0.0f);
            for (int i = 0; i < soundFrames; ++i)
                sound[(size_t) i] = amplitude * (float) std::sin (twoPi * toneHz * i / hostRate);

            juce::AudioBuffer<float> output (stereo, 4 * soundFrames);
            int written = 0;
            const auto pushAndTake = [&] (const float* samples)
            {
                const float* in[] = { samples, samples };
                engine.push (in, chunk);
                float* out[] = { output.getWritePointer (0, written), output.getWritePointer (1, written) };
                written += engine.retrieve (out, std::min (engine.available(), output.getNumSamples() - written));
            };

            for (int start = 0; start < soundFrames; start += chunk)
                pushAndTake (sound.data() + start);

            for (auto countdown = EngineDriver::flushFrames (hostRate); countdown > 0; countdown -= chunk)
                pushAndTake (silence.data());

            ASSERT_GE (written, soundFrames);

            const auto tail = (int) (0.03 * hostRate);
            const auto level = test::rms (output, 0, soundFrames - 3 * tail, tail);
            EXPECT_NEAR (test::decibels (level / (amplitude / std::sqrt (2.0))), 0.0, 1.0);
        }
    }
}

TEST (SoundTouchPitchEngine, FollowsAPitchChangeDuringANote)
{
    // The pitch jumps once, on a chunk boundary, as when the pitch knob is turned, across the
    // original pitch or not. Both the stretch and the resampler take the new value for the input
    // that follows; a tenth of a second later (one processing sequence of the stretch) the tone is
    // at the new pitch. Audio in flight keeps its order through the jump: no step in the output
    // is steeper than a crossfade between two copies of the tone at the higher pitch can make.
    struct Case
    {
        float from, to;
    };

    constexpr double toneHz = 220.0;
    constexpr double toleranceCents = 2.0;
    const auto switchFrame = 256 * (int) (0.5 * rate / 256);
    const auto settleFrames = (int) (0.1 * rate);
    const auto measureFrames = (int) (0.5 * rate);

    for (const auto& c : { Case{ 7.0f, -5.0f }, Case{ -12.0f, 12.0f }, Case{ 3.0f, 3.5f }, Case{ 24.0f, -24.0f } })
    {
        SCOPED_TRACE ("from " + std::to_string (c.from) + " to " + std::to_string (c.to));
        SoundTouchPitchEngine engine;
        engine.prepare (rate, stereo);

        const auto input = tone (toneHz, switchFrame + settleFrames + measureFrames + (int) (0.3 * rate));
        const auto output = test::runThroughEngine (
            engine, input, [&] (int frame) { engine.setPitchSemitones (frame < switchFrame ? c.from : c.to); });
        ASSERT_GT (output.getNumSamples(), switchFrame + settleFrames + measureFrames);

        const auto before = test::zeroCrossingFrequency (output, 0, switchFrame / 2, switchFrame / 2 - settleFrames, rate);
        const auto after = test::zeroCrossingFrequency (output, 0, switchFrame + settleFrames, measureFrames, rate);
        EXPECT_NEAR (test::cents (before, toneHz * std::exp2 (c.from / 12.0)), 0.0, toleranceCents) << before << " Hz";
        EXPECT_NEAR (test::cents (after, toneHz * std::exp2 (c.to / 12.0)), 0.0, toleranceCents) << after << " Hz";

        const auto highest = toneHz * std::exp2 (std::max (c.from, c.to) / 12.0);
        const auto largestStep = 2.0 * 0.5 * twoPi * highest / rate;
        for (int i = 1; i < output.getNumSamples(); ++i)
            ASSERT_LT (std::abs (output.getSample (0, i) - output.getSample (0, i - 1)), largestStep) << "at " << i;
    }
}

TEST (SoundTouchPitchEngine, LimitsShiftsToThreeOctaves)
{
    constexpr double toneHz = 1000.0;

    for (const auto semitones : { 45.0f, -45.0f })
    {
        SCOPED_TRACE ("semitones " + std::to_string (semitones));
        const auto limited =
            std::clamp (semitones, -SoundTouchPitchEngine::maxShiftSemitones, SoundTouchPitchEngine::maxShiftSemitones);
        ASSERT_EQ (std::abs (limited), 36.0f);
        SoundTouchPitchEngine engine;
        engine.prepare (rate, stereo);
        engine.setPitchSemitones (semitones);
        const auto input = limited > 0 ? toneHz / 8.0 : toneHz;
        const auto output = test::runThroughEngine (engine, tone (input, (int) (1.5 * rate)));

        const auto expected = input * std::exp2 (limited / 12.0);
        EXPECT_NEAR (
            test::cents (test::zeroCrossingFrequency (output, 0, (int) (0.3 * rate), (int) (0.6 * rate), rate), expected), 0.0,
            2.0);
    }
}

/** A sound played by one layer of a processor at a host rate through the SoundTouch engine,
    shifted by a number of semitones (0 plays it as it is). */
juce::AudioBuffer<float> renderLayer (const juce::AudioBuffer<float>& sound, double hostRate, float semitones, double seconds)
{
    test::Rig rig (hostRate, 64, test::Rig::preparedOnDemand);
    rig.load (0, sound, hostRate);
    auto& params = rig.layer (0).params;
    params.keyTrack = false;
    params.pitchEngine = soundTouchEngine;
    params.pitch = semitones;
    params.envelope.releaseMs = 2000.0f;
    rig.noteOn();
    return rig.renderSeconds (seconds);
}

TEST (SoundTouchPitchEngine, ShiftsThroughALayerAtEveryHostRate)
{
    // Every shift lands a steady tone on 400 Hz, so one measurement fits every row. However long
    // the stretcher's sequences are in frames at the host rate, a voice gets output for every
    // chunk it feeds: the tone keeps the level of the unshifted tone (the overlap-add of the
    // stretch holds a steady tone within a decibel) and comes out at the shifted pitch.
    constexpr double outputHz = 400.0;
    constexpr double levelToleranceDecibels = 1.0;
    constexpr double toleranceCents = 2.0;
    constexpr double seconds = 1.2;

    for (const auto hostRate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const auto start = (int) (0.4 * hostRate), length = (int) (0.5 * hostRate);
        const auto unshifted = renderLayer (test::sine (outputHz, seconds, hostRate, 0.5f, stereo), hostRate, 0.0f, seconds);
        const auto unshiftedLevel = test::rms (unshifted, 0, start, length);
        ASSERT_GT (unshiftedLevel, 0.1f);

        for (const auto semitones : { -12.0f, -5.0f, 7.0f, 12.0f, 24.0f, 36.0f, -36.0f })
        {
            SCOPED_TRACE (std::to_string (hostRate) + " Hz, semitones " + std::to_string (semitones));
            const auto inputHz = outputHz * std::exp2 (-semitones / 12.0);
            const auto output = renderLayer (test::sine (inputHz, seconds, hostRate, 0.5f, stereo), hostRate, semitones, seconds);

            EXPECT_NEAR (test::decibels (test::rms (output, 0, start, length) / unshiftedLevel), 0.0, levelToleranceDecibels);
            EXPECT_NEAR (test::cents (test::zeroCrossingFrequency (output, 0, start, length, hostRate), outputHz), 0.0,
                         toleranceCents);
        }
    }
}

/** How a kick shifted through a layer differs from the same layer playing it unshifted. */
std::vector<std::pair<float, quality::Change>> shiftedKicks (const juce::AudioBuffer<float>& kick, double seconds)
{
    const auto measure = [] (const juce::AudioBuffer<float>& audio)
    { return quality::measure (audio.getReadPointer (0), audio.getNumSamples(), rate); };

    const auto original = measure (renderLayer (kick, rate, 0.0f, seconds));
    std::vector<std::pair<float, quality::Change>> changes;

    for (const auto semitones : { -12.0f, -5.0f, 7.0f, 12.0f })
        changes.emplace_back (semitones,
                              quality::compare (original, measure (renderLayer (kick, rate, semitones, seconds)), semitones));

    return changes;
}

TEST (SoundTouchPitchEngine, KeepsTheTailOfAKickInTuneAndItsAttackClean)
{
    // The tail's pitch, the strongest peak 150 to 400 ms after the onset, is the original's moved
    // by the shift within 20 cents, a tenth of the smallest shift a producer would dial in. The
    // attack stays as clean as SoundTouch's splices have always kept it: nothing audible in the
    // 30 ms before the onset (-30 dB against the 30 ms after, the worst measured is -34 dB), and
    // no more than 2 ms from -50 dB to the onset. The attack itself stays in the sound: its peak
    // within a decibel of the original's, where a shift down used to splice past it and lose 4 dB.
    constexpr double toleranceCents = 20.0;
    constexpr double preEchoDecibels = -30.0;
    constexpr double smearMs = 2.0;
    constexpr double peakLossDecibels = 1.0;

    for (const auto& shape : quality::generatedKicks())
    {
        for (const auto& [semitones, change] : shiftedKicks (quality::generateKick (shape, rate), shape.seconds + 0.3))
        {
            SCOPED_TRACE (std::string (shape.name) + " kick, semitones " + std::to_string (semitones));
            EXPECT_LE (std::abs (change.tailCents), toleranceCents);
            EXPECT_LT (change.preEchoDb, preEchoDecibels);
            EXPECT_LE (change.smearMs, smearMs);
            EXPECT_GE (change.peakDb, -peakLossDecibels);
        }
    }
}

TEST (SoundTouchPitchEngine, DoesNotOvershootTheKicksPeak)
{
    // The splices and the resampler's kernel may round the peak off but not raise it by more than
    // half a decibel, whether the kick peaks at -6 dBFS or at full scale.
    constexpr double overshootDecibels = 0.5;
    const auto& shape = quality::generatedKicks().front();

    for (const auto peak : { 0.5f, 1.0f })
    {
        auto kick = quality::generateKick (shape, rate);
        kick.applyGain (peak / kick.getMagnitude (0, kick.getNumSamples()));

        for (const auto& [semitones, change] : shiftedKicks (kick, shape.seconds + 0.3))
        {
            SCOPED_TRACE ("peak " + std::to_string (peak) + ", semitones " + std::to_string (semitones));
            EXPECT_LE (change.peakDb, overshootDecibels);
        }
    }
}

TEST (SoundTouchPitchEngine, LinesTheKicksOnsetUpWithTheUnshiftedLayer)
{
    // Layers are summed, so a shifted layer whose attack comes early or late flams against the
    // others. The onset (the kick's first sample at -20 dB) of every shifted kick lies where the
    // same layer puts it unshifted, whether the sound starts right on its attack or after some
    // silence. A millisecond is well below the few milliseconds at which two attacks start to be
    // heard as two; SoundTouch used to move the onset by up to 50 ms.
    constexpr double toleranceMs = 1.0;

    for (const auto leadSeconds : { 0.0, 0.05 })
    {
        for (const auto& shape : quality::generatedKicks())
        {
            const auto kick = quality::generateKick (shape, rate, leadSeconds);
            const auto seconds = leadSeconds + shape.seconds + 0.3;
            const auto measure = [] (const juce::AudioBuffer<float>& audio)
            { return quality::measure (audio.getReadPointer (0), audio.getNumSamples(), rate); };
            const auto original = measure (renderLayer (kick, rate, 0.0f, seconds));

            for (const auto semitones : { -36.0f, -24.0f, -12.0f, -5.0f, -1.0f, 1.0f, 7.0f, 12.0f, 24.0f, 36.0f })
            {
                SCOPED_TRACE (std::string (shape.name) + " kick after " + std::to_string (leadSeconds) + " s, semitones "
                              + std::to_string (semitones));
                const auto change =
                    quality::compare (original, measure (renderLayer (kick, rate, semitones, seconds)), semitones);
                EXPECT_LE (std::abs (change.onsetShiftMs), toleranceMs);
            }
        }
    }
}

TEST (SoundTouchPitchEngine, ResetMatchesAFreshPrepare)
{
    constexpr unsigned seed = 17;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    const auto input = tone (150.0, (int) (0.5 * rate));

    SoundTouchPitchEngine engine;
    engine.prepare (rate, stereo);
    engine.setPitchSemitones (-7.0f);
    const auto fresh = test::runThroughEngine (engine, input);

    engine.setPitchSemitones (19.0f);
    test::runThroughEngine (engine, test::noise (seed, stereo, 256 * 37, 0.5f));
    engine.reset();
    engine.setPitchSemitones (-7.0f);
    EXPECT_TRUE (test::identical (test::runThroughEngine (engine, input), fresh));
}

TEST (SoundTouchPitchEngine, JumpsBetweenTheExtremesNeitherAllocateNorFree)
{
    // The fastest tempo makes SoundTouch hold back the most input, the slowest stretches what it
    // holds the furthest in one go: jumping from one to the other after blocks of every size is
    // what grows its sample queues, and the engine's output queue, the most. prepare() has grown
    // them already, so not even the first notes after it allocate, at any host rate (SoundTouch's
    // sequences are set in milliseconds). Notes start at either end, so both orders of the stages
    // are run.
    constexpr unsigned seed = 8;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    constexpr int maxBlock = 4096;
    constexpr int notes = 3;
    constexpr int blocksPerNote = 40;
    const auto input = test::noise (seed, stereo, notes * blocksPerNote * maxBlock, 0.5f);

    juce::AudioBuffer<float> output (stereo, 32 * maxBlock);
    float* out[] = { output.getWritePointer (0), output.getWritePointer (1) };

    for (const auto hostRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (std::to_string (hostRate) + " Hz");
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> blockSize (1, maxBlock);

        SoundTouchPitchEngine engine;
        engine.prepare (hostRate, stereo);

        ScopedAllocationCounter counter;
        int position = 0;

        for (int note = 0; note < notes; ++note)
        {
            engine.reset();

            for (int block = 0; block < blocksPerNote; ++block)
            {
                const auto low = (block + note) % 2 == 0;
                engine.setPitchSemitones (low ? -SoundTouchPitchEngine::maxShiftSemitones
                                              : SoundTouchPitchEngine::maxShiftSemitones);

                const auto frames = low ? blockSize (random) : maxBlock;
                const float* in[] = { input.getReadPointer (0, position), input.getReadPointer (1, position) };
                engine.push (in, frames);
                position += frames;

                const auto ready = engine.available();
                ASSERT_LE (ready, output.getNumSamples());
                engine.retrieve (out, ready);
            }
        }

        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_EQ (counter.frees(), 0);
    }
}
} // namespace

namespace
{
/** A tone of a fixed pitch under an exponential decay, like the long boom of an 808. */
juce::AudioBuffer<float> decayingTone (double hostRate, double frequency, double decaySeconds, double seconds)
{
    const auto lead = (int) std::lround (0.05 * hostRate);
    juce::AudioBuffer<float> audio (stereo, lead + (int) std::lround (seconds * hostRate));
    audio.clear();
    for (int i = 0; i < audio.getNumSamples() - lead; ++i)
        for (int c = 0; c < stereo; ++c)
            audio.setSample (
                c, lead + i,
                0.9f * (float) (std::sin (twoPi * frequency * i / hostRate) * std::exp (-i / hostRate / decaySeconds)));
    return audio;
}

} // namespace

TEST (SoundTouchPitchEngine, KeepsTheLengthAndTheTailPitchOfAKick)
{
    // A shifted boom lasts as long as the original: from the onset to the last sample at -60 dB
    // within 3 % of the same layer unshifted, on the generated kicks (the acoustic one ends 0.4 s
    // after its onset, so 3 % is 12 ms) and on a long decaying tone, at 44.1 and 96 kHz. A sound
    // that comes out early or late within the stretcher's sequences moves its end and, on a
    // falling pitch, reads as mistuned: the tail's pitch is the original's moved by the shift
    // within 5 cents, the default engine's tolerance.
    constexpr double lengthTolerance = 0.03;
    constexpr double toleranceCents = 5.0;

    for (const auto hostRate : { 44100.0, 96000.0 })
    {
        struct Sound
        {
            std::string name;
            juce::AudioBuffer<float> audio;
            double seconds, tailHz;
        };
        std::vector<Sound> sounds;
        for (const auto& shape : quality::generatedKicks())
            sounds.push_back ({ shape.name, quality::generateKick (shape, hostRate), shape.seconds + 0.3, 0.0 });
        sounds.push_back ({ "decaying tone", decayingTone (hostRate, 55.0, 0.3, 2.5), 2.8, 55.0 });

        for (const auto& sound : sounds)
        {
            const auto measure = [&] (const juce::AudioBuffer<float>& audio, double expectedHz)
            { return quality::measure (audio.getReadPointer (0), audio.getNumSamples(), hostRate, expectedHz); };
            const auto original = measure (renderLayer (sound.audio, hostRate, 0.0f, sound.seconds), sound.tailHz);

            for (const auto semitones : { -12.0f, -7.0f, -5.0f, -1.0f, 3.0f, 7.0f, 12.0f })
            {
                SCOPED_TRACE (sound.name + " at " + std::to_string (hostRate) + " Hz, semitones " + std::to_string (semitones));
                const auto expectedHz = sound.tailHz * std::exp2 (semitones / 12.0);
                const auto shifted = measure (renderLayer (sound.audio, hostRate, semitones, sound.seconds), expectedHz);
                const auto change = quality::compare (original, shifted, semitones);
                EXPECT_NEAR (change.lengthRatio, 1.0, lengthTolerance);
                EXPECT_LE (std::abs (change.tailCents), toleranceCents);
            }
        }
    }
}
