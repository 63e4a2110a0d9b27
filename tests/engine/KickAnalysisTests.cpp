#include <gtest/gtest.h>

#include <cmath>

#include "engine/KickAnalysis.h"
#include "support/TestAudio.h"

/** The tuner's analysis: the fundamental of a kick's tail as a note, cents and hertz, its peak
    and its length, on generated sounds with known answers. */
namespace
{
constexpr double rate = 44100.0;

/** A sine decaying by e every decaySeconds, on two channels, peaking near amplitude. */
juce::AudioBuffer<float> decayingSine (double hz, double decaySeconds, double seconds, float amplitude = 0.8f,
                                       double secondHarmonic = 0.0)
{
    const auto length = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> sound (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const auto phase = juce::MathConstants<double>::twoPi * hz * t;
        const auto value =
            amplitude * std::exp (-t / decaySeconds) * (std::sin (phase) + secondHarmonic * std::sin (2.0 * phase));
        for (int c = 0; c < 2; ++c)
            sound.setSample (c, i, (float) value);
    }
    return sound;
}

TEST (KickAnalysis, NamesTheTailsFundamentalAsTheProgramNamesNotes)
{
    struct Case
    {
        double hz;
        const char* note;
        double cents;
    };
    // C3 is MIDI note 60, so A0 is note 33 at 55 Hz.
    const Case cases[] = {
        { 55.0, "A0", 0.0 },   { 55.0 * std::exp2 (0.03 / 12.0), "A0", 3.0 }, { 43.65, "F0", 0.0 }, { 61.0, "B0", -21.0 },
        { 130.81, "C2", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.hz << " Hz");
        const auto analysis = KickAnalysis::analyse (decayingSine (c.hz, 0.3, 1.5), rate);
        EXPECT_NEAR (analysis.fundamentalHz, c.hz, 0.5);
        EXPECT_EQ (analysis.noteName(), c.note);
        EXPECT_NEAR (analysis.cents, c.cents, 2.0);
    }
}

TEST (KickAnalysis, ALouderSecondHarmonicStillReadsAsTheFundamental)
{
    // A driven tail: the 110 Hz overtone is 6 dB above the 55 Hz fundamental.
    const auto analysis = KickAnalysis::analyse (decayingSine (55.0, 0.3, 1.5, 0.4f, 2.0), rate);
    EXPECT_NEAR (analysis.fundamentalHz, 55.0, 0.5);
    EXPECT_EQ (analysis.noteName(), "A0");
}

TEST (KickAnalysis, PeakAndLengthToSixtyDecibelsDown)
{
    // The peak is the first crest, 4.5 ms in, at 0.5 * e^-0.045. A decay by e every 0.1 s comes
    // to -60 dB of that peak 0.1 * (ln (1000) + 0.045) s = 695.3 ms in, and the last crest above
    // it lies within a period (18 ms) before.
    const auto sound = decayingSine (55.0, 0.1, 1.5, 0.5f);
    const auto analysis = KickAnalysis::analyse (sound, rate);
    EXPECT_NEAR (analysis.peakDbfs, juce::Decibels::gainToDecibels (sound.getMagnitude (0, sound.getNumSamples())), 0.001);
    EXPECT_NEAR (analysis.peakDbfs, juce::Decibels::gainToDecibels (0.5 * std::exp (-0.0045 / 0.1)), 0.05);
    EXPECT_NEAR (analysis.lengthMs, 695.3 - 9.0, 9.0);
}

TEST (KickAnalysis, SilenceAndAClickHaveNoPitch)
{
    juce::AudioBuffer<float> click (2, (int) rate);
    click.clear();
    click.setSample (0, 100, 0.5f);

    const auto clicked = KickAnalysis::analyse (click, rate);
    EXPECT_EQ (clicked.fundamentalHz, KickAnalysis::noFundamental);
    EXPECT_EQ (clicked.describe(), "no pitch");
    const auto json = juce::JSON::parse (clicked.toJson());
    EXPECT_TRUE (json["fundamental_hz"].isVoid());
    EXPECT_TRUE (json["note"].isVoid());
    EXPECT_TRUE (json["cents"].isVoid());

    const auto silent = KickAnalysis::analyse (test::silence (2, (int) rate), rate);
    EXPECT_EQ (silent.fundamentalHz, KickAnalysis::noFundamental);
    EXPECT_EQ (silent.peakDbfs, KickAnalysis::silentDbfs);
    EXPECT_EQ (silent.lengthMs, 0.0);
}

TEST (KickAnalysis, TextAndJsonCarryTheSameAnswer)
{
    const auto analysis = KickAnalysis::analyse (decayingSine (55.0 * std::exp2 (0.03 / 12.0), 0.3, 1.5), rate);
    EXPECT_EQ (analysis.describe(), juce::String (juce::CharPointer_UTF8 ("A0 +3 ct \xc2\xb7 55.1 Hz")));

    const auto line = analysis.toJson();
    EXPECT_FALSE (line.containsChar ('\n'));
    const auto json = juce::JSON::parse (line);
    EXPECT_NEAR ((double) json["fundamental_hz"], analysis.fundamentalHz, 0.01);
    EXPECT_EQ (json["note"].toString(), "A0");
    EXPECT_NEAR ((double) json["cents"], analysis.cents, 0.1);
    EXPECT_NEAR ((double) json["peak_dbfs"], analysis.peakDbfs, 0.01);
    EXPECT_NEAR ((double) json["length_ms"], analysis.lengthMs, 0.1);
}

TEST (KickAnalysis, ReadsTheShiftOfEveryPitchEngine)
{
    // A 55 Hz tail through one layer, shifted by each engine; the engines hold a steady tail
    // within a few cents, the analysis within a fraction of one.
    const auto sound = decayingSine (55.0, 0.3, 1.5);

    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
    {
        for (const float semitones : { -7.0f, 5.0f })
        {
            SCOPED_TRACE (pitchEngineName (engine) + " at " + juce::String (semitones) + " semitones");
            test::Rig rig (rate, 256);
            rig.load (0, sound, rate);
            rig.layer (0).params.pitchEngine = engine;
            rig.layer (0).params.pitch = semitones;
            rig.noteOn();
            const auto analysis = KickAnalysis::analyse (rig.renderSeconds (1.8), rate);
            const auto expected = 55.0 * std::exp2 (semitones / 12.0);
            EXPECT_NEAR (test::cents (analysis.fundamentalHz, expected), 0.0, 10.0) << analysis.describe();
            EXPECT_EQ (analysis.noteName(), semitones < 0.0f ? "D0" : "D1");
        }
    }
}
} // namespace
