#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AttackQuality.h"
#include "KickQuality.h"
#include "engine/pitch/RubberBandPitchEngine.h"
#include "support/EngineRun.h"
#include "support/TestAudio.h"

/** How the RubberBand engine treats kicks and the steady low tones under them: exact pitch on
    40-120 Hz tones an octave either way, a quick attack an octave down, no peak above the
    input's, and three octaves of range either way. */
namespace
{
constexpr double rate = 44100.0;
constexpr int windowFrames = (int) (0.1 * rate);

/** Pushes a sound through a fresh engine at a shift in the voice's chunks, then silence enough
    to flush it; returns everything that came out. */
juce::AudioBuffer<float> shiftThroughEngine (const juce::AudioBuffer<float>& input, float semitones)
{
    RubberBandPitchEngine engine;
    engine.prepare (rate, 2);
    engine.reset();
    engine.setPitchSemitones (semitones);

    const auto flush = (int) (0.5 * rate);
    juce::AudioBuffer<float> padded (2, input.getNumSamples() + flush);
    padded.clear();
    for (int c = 0; c < 2; ++c)
        padded.copyFrom (c, 0, input, std::min (c, input.getNumChannels() - 1), 0, input.getNumSamples());

    return test::runThroughEngine (engine, padded);
}

/** A generated kick scaled to peak at a level. */
juce::AudioBuffer<float> kickAt (const quality::KickShape& shape, float peakLevel)
{
    auto kick = quality::generateKick (shape, rate);
    kick.applyGain (peakLevel / kick.getMagnitude (0, 0, kick.getNumSamples()));
    return kick;
}

/** One layer holding a sound, played through the RubberBand engine at a shift (0 semitones
    plays the sound as it is: the engines are bypassed). */
juce::AudioBuffer<float> renderLayer (const juce::AudioBuffer<float>& sound, float semitones)
{
    test::Rig rig (rate, 128, test::Rig::preparedOnDemand);
    rig.load (0, sound, rate);
    auto& layer = rig.layer (0);
    layer.params.keyTrack = false;
    layer.params.pitchEngine = rubberBandEngine;
    layer.params.pitch = semitones;
    layer.params.envelope.releaseMs = 2000.0f;
    rig.noteOn (60);
    return rig.renderSeconds ((double) sound.getNumSamples() / rate + 0.5);
}

quality::KickMeasures measureLeft (const juce::AudioBuffer<float>& audio)
{
    return quality::measure (audio.getReadPointer (0), audio.getNumSamples(), rate);
}

TEST (RubberBandQuality, SteadyLowTonesKeepTheirPitchInEveryWindow)
{
    // Two seconds of tone; the windows run from 0.1 s, once the engine has settled, to 0.1 s
    // before the end of the tone.
    for (const double frequency : { 40.0, 60.0, 100.0, 120.0 })
    {
        for (const float semitones : { -12.0f, 12.0f })
        {
            SCOPED_TRACE (::testing::Message() << frequency << " Hz at " << semitones << " semitones");
            const auto output = shiftThroughEngine (test::sine (frequency, 2.0, rate, 0.5f, 2), semitones);
            const auto expected = frequency * std::exp2 (semitones / 12.0);
            ASSERT_GE (output.getNumSamples(), (int) (2.0 * rate));

            for (int start = windowFrames; start + 2 * windowFrames <= (int) (2.0 * rate); start += windowFrames)
            {
                const auto measured = test::zeroCrossingFrequency (output, 0, start, windowFrames, rate);
                EXPECT_LE (std::abs (test::cents (measured, expected)), 5.0)
                    << "window at " << start / rate << " s: " << measured << " Hz";
            }
        }
    }
}

TEST (RubberBandQuality, KicksShiftedDownKeepTheirAttack)
{
    // In the smooth pitch mode the finer engine's long low-band windows spread an octave-down
    // kick's attack over 21-24 ms, and three octaves down over 50-130 ms, and a kick half an
    // octave down came about 9 ms late; a sound that starts shifted down now plays in the
    // high-quality mode.
    struct Case
    {
        float semitones;
        double maxRiseMs, maxOnsetShiftMs;
    };
    const Case cases[] = { { -5.0f, 15.0, 3.0 }, { -12.0f, 15.0, 3.0 }, { -24.0f, 30.0, 10.0 }, { -36.0f, 40.0, 10.0 } };

    for (const auto& shape : quality::generatedKicks())
    {
        const auto kick = kickAt (shape, 0.5f);
        const auto original = measureLeft (renderLayer (kick, 0.0f));

        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << shape.name << " at " << c.semitones << " semitones");
            const auto change = quality::compare (original, measureLeft (renderLayer (kick, c.semitones)), c.semitones);
            EXPECT_LE (change.riseMs, c.maxRiseMs);
            EXPECT_LE (std::abs (change.onsetShiftMs), c.maxOnsetShiftMs);
        }
    }
}

TEST (RubberBandQuality, AShiftedKickStartsAsItCameInAndHandsOverWithoutAGap)
{
    // The silence before a kick and its first 4 ms (the earliest hand-over to the stretcher) go
    // out exactly as they came in, in place; from there to 40 ms, across the cross-fade into the
    // stretcher's output, the output's envelope never falls more than 12 dB under the input's.
    // The stretcher's own output dips by up to 7 dB there; handing over at a fixed point, out of
    // phase, cancels by up to 20 dB, and output held back too long leaves silence. The hand-over
    // is searched for over a span that shrinks with the shift (from 4 to 10 ms after the attack an
    // octave up, 4 to 16.5 ms a fifth up and an octave down); spans of 3 ms or less cancel by up
    // to 18 dB here.
    constexpr double exactMs = 4.0, checkedToMs = 40.0, deepestDipDb = -12.0;
    const auto ms = (int) (rate / 1000.0);

    for (const auto& shape : quality::generatedKicks())
    {
        const auto kick = kickAt (shape, 0.5f);
        const auto attack = (int) (std::find_if (kick.getReadPointer (0), kick.getReadPointer (0) + kick.getNumSamples(),
                                                 [] (float x) { return std::abs (x) > 0.05f; })
                                   - kick.getReadPointer (0));

        for (const float semitones : { -12.0f, -5.0f, 7.0f, 12.0f })
        {
            SCOPED_TRACE (::testing::Message() << shape.name << " at " << semitones << " semitones");
            const auto output = shiftThroughEngine (kick, semitones);
            ASSERT_GE (output.getNumSamples(), attack + (int) checkedToMs * ms);

            float largestDifference = 0.0f;
            for (int i = 0; i < attack + (int) exactMs * ms; ++i)
                largestDifference = std::max (largestDifference, std::abs (output.getSample (0, i) - kick.getSample (0, i)));
            EXPECT_LT (largestDifference, 1.0e-6f);

            const auto outputEnvelope = quality::attackEnvelope (output.getReadPointer (0), kick.getNumSamples(), rate);
            const auto inputEnvelope = quality::attackEnvelope (kick.getReadPointer (0), kick.getNumSamples(), rate);
            auto deepest = 0.0;
            for (int i = attack + (int) exactMs * ms; i < attack + (int) checkedToMs * ms; ++i)
                deepest = std::min (deepest, test::decibels (outputEnvelope[(size_t) i] / inputEnvelope[(size_t) i]));
            EXPECT_GE (deepest, deepestDipDb);
        }
    }
}

TEST (RubberBandQuality, ShiftedKicksDoNotOvershootTheirPeak)
{
    for (const float level : { 0.5f, 1.0f })
    {
        const auto& shape = quality::generatedKicks().front();
        const auto kick = kickAt (shape, level);
        const auto original = measureLeft (renderLayer (kick, 0.0f));

        for (const float semitones : { -12.0f, -5.0f, 7.0f, 12.0f })
        {
            SCOPED_TRACE (::testing::Message() << "peak " << level << " at " << semitones << " semitones");
            const auto change = quality::compare (original, measureLeft (renderLayer (kick, semitones)), semitones);
            EXPECT_LE (change.peakDb, 0.5);
        }
    }
}

TEST (RubberBandQuality, ShiftsThreeOctavesEitherWay)
{
    // 2^(+-3) are fractions the engine keeps exactly, and the finer engine holds a steady tone
    // to hundredths of a cent, so the tolerance is the same 5 cents as for the octave shifts; a
    // range held at two octaves would miss by 1200 cents. Measured over one second: the tone
    // three octaves down has 27 periods in it.
    const auto input = test::sine (220.0, 2.0, rate, 0.5f, 2);

    for (const float semitones : { -RubberBandPitchEngine::maxShiftSemitones, RubberBandPitchEngine::maxShiftSemitones })
    {
        SCOPED_TRACE (::testing::Message() << semitones << " semitones");
        EXPECT_GE (RubberBandPitchEngine::maxShiftSemitones, 36.0f);
        const auto output = shiftThroughEngine (input, semitones);
        const auto expected = 220.0 * std::exp2 (semitones / 12.0);
        const auto measured = test::zeroCrossingFrequency (output, 0, (int) (0.5 * rate), (int) rate, rate);
        EXPECT_LE (std::abs (test::cents (measured, expected)), 5.0) << "measured " << measured << " Hz";
        EXPECT_NEAR (test::rms (output, 0, (int) (0.5 * rate), (int) rate), 0.5f / std::sqrt (2.0f), 0.1f);
    }
}

TEST (RubberBandQuality, OutputLinesUpWithTheInput)
{
    // The library's start delay is dropped: a kick comes out where it went in, within 10 ms up to
    // three octaves either way (the spread attack of a shift down reaches -20 dB a few
    // milliseconds early; without the compensation it came 35 ms late an octave down and 26 ms
    // early an octave up, and the high-quality mode's own delay, which the library does not
    // report, put it 24 ms early an octave down).
    const auto& shape = quality::generatedKicks().front();
    const auto kick = kickAt (shape, 0.5f);
    const auto original = measureLeft (kick);

    for (const float semitones : { -36.0f, -24.0f, -12.0f, -5.0f, 12.0f, 36.0f })
    {
        SCOPED_TRACE (::testing::Message() << semitones << " semitones");
        const auto change = quality::compare (original, measureLeft (shiftThroughEngine (kick, semitones)), semitones);
        EXPECT_LT (std::abs (change.onsetShiftMs), 10.0);
    }
}

TEST (RubberBandQuality, ASoundStartedDownStaysBelowUnityWithoutAClick)
{
    // A sound that starts shifted down plays in the high-quality mode, which cannot pass unity
    // smoothly: raised past it during the sound, the pitch is held just below unity (under a
    // cent) and the sound goes on without a step. The largest second difference of a 100 Hz tone
    // at 0.5 amplitude is about 2.5e-4; the library crossing unity in that mode leaves a step of
    // about 0.05.
    constexpr double toneHz = 100.0;
    const auto input = test::sine (toneHz, 2.0, rate, 0.5f, 2);
    const auto raiseAt = (int) rate;

    RubberBandPitchEngine engine;
    engine.prepare (rate, 2);
    engine.reset();
    engine.setPitchSemitones (-5.0f);
    const auto output =
        test::runThroughEngine (engine, input, [&] (int frame) { engine.setPitchSemitones (frame < raiseAt ? -5.0f : 5.0f); });

    float largestStep = 0.0f;
    const auto* samples = output.getReadPointer (0);
    for (int i = (int) (0.2 * rate); i < (int) (1.8 * rate); ++i)
        largestStep = std::max (largestStep, std::abs (samples[i] - 2.0f * samples[i - 1] + samples[i - 2]));
    EXPECT_LT (largestStep, 1.0e-3f);

    const auto held = test::zeroCrossingFrequency (output, 0, (int) (1.4 * rate), (int) (0.4 * rate), rate);
    EXPECT_NEAR (test::cents (held, toneHz), 0.0, 1.0) << "measured " << held << " Hz";
}
} // namespace
