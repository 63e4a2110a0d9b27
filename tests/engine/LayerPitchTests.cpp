#include <gtest/gtest.h>

#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int allEngineTypes[] = { rubberBandEngine, spectralEngine, soundTouchEngine, granularEngine };

/** Frequency over the steady stretch from 0.3 s to 0.8 s of a render. */
double steadyFrequency (const juce::AudioBuffer<float>& out)
{
    return test::zeroCrossingFrequency (out, 0, (int) (0.3 * rate), (int) (0.5 * rate), rate);
}

/** A rig with a long 220 Hz tone on "Transient", played through one engine type. */
struct ToneRig : test::Rig
{
    explicit ToneRig (int engineType)
    {
        load (0, test::sine (220.0, 4.0, rate, 0.5f, 2), rate);
        layer (0).params.pitchEngine = engineType;
    }
};

TEST (LayerPitch, EveryEngineTypePlaysTheLayerPitch)
{
    for (int type : allEngineTypes)
    {
        SCOPED_TRACE (pitchEngineName (type));
        ToneRig rig (type);
        rig.layer (0).params.pitch = 5.0f;
        rig.layer (0).params.fine = -30.0f;
        rig.noteOn();
        const auto out = rig.renderSeconds (1.0);

        EXPECT_EQ (rig.layer (0).voiceA.engines.currentType, type);
        EXPECT_LT (std::abs (test::cents (steadyFrequency (out), 220.0 * std::pow (2.0, 4.7 / 12.0))), 5.0);
    }
}

TEST (LayerPitch, PitchChangesBendASoundingNote)
{
    for (int type : allEngineTypes)
    {
        SCOPED_TRACE (pitchEngineName (type));
        ToneRig rig (type);
        rig.layer (0).params.pitch = 2.0f;
        rig.noteOn();
        const auto before = rig.renderSeconds (1.0);

        rig.layer (0).params.pitch = 7.0f;
        const auto after = rig.renderSeconds (1.0);

        EXPECT_LT (std::abs (test::cents (steadyFrequency (before), 220.0 * std::pow (2.0, 2.0 / 12.0))), 5.0);
        EXPECT_LT (std::abs (test::cents (steadyFrequency (after), 220.0 * std::pow (2.0, 7.0 / 12.0))), 5.0);
    }
}

TEST (LayerPitch, MasterPitchBendsEveryShiftedVoiceButNotAPassthroughOne)
{
    ToneRig shifted (rubberBandEngine);
    shifted.layer (0).params.pitch = 1.0f;
    ToneRig unshifted (rubberBandEngine);

    for (auto* rig : { &shifted, &unshifted })
    {
        rig->noteOn();
        rig->renderSeconds (0.5);
        rig->processor.masterParams().pitchSemi = 4.0f;
    }

    EXPECT_LT (std::abs (test::cents (steadyFrequency (shifted.renderSeconds (1.0)), 220.0 * std::pow (2.0, 5.0 / 12.0))), 5.0);
    EXPECT_LT (std::abs (test::cents (steadyFrequency (unshifted.renderSeconds (1.0)), 220.0)), 1.0);
}

TEST (LayerPitch, KeyTrackingPlaysTheNoteAgainstTheRoot)
{
    test::Rig rig;
    for (int i : { 0, 3 })
    {
        rig.load (i, test::sine (110.0, 3.0, rate, 0.5f, 2), rate);
        rig.layer (i).params.rootNote = 60;
        rig.layer (i).params.mute = true;
    }

    struct Case
    {
        int layer;
        double frequency;
    };

    // Note 72 with root 60: "Crunch/Bass" tracks the key and goes an octave up; "Transient" does not.
    for (const auto c : { Case{ 3, 220.0 }, Case{ 0, 110.0 } })
    {
        SCOPED_TRACE (rig.layer (c.layer).name);
        rig.layer (0).params.mute = c.layer != 0;
        rig.layer (3).params.mute = c.layer != 3;
        rig.noteOn (72);
        EXPECT_LT (std::abs (test::cents (steadyFrequency (rig.renderSeconds (1.0)), c.frequency)), 5.0);
    }
}

TEST (LayerPitch, InterruptedVoicesKeepTheirOwnEngines)
{
    ToneRig rig (soundTouchEngine);
    rig.layer (0).params.pitch = 3.0f;
    rig.noteOn();
    rig.render (640);
    auto* firstEngine = rig.layer (0).voiceA.engines.active();

    rig.layer (0).params.pitchEngine = granularEngine;
    rig.noteOn();
    rig.render (640);

    // The old note fades on the engine it started on; the new one runs on the other set.
    EXPECT_EQ (rig.layer (0).voiceB.engines.active(), firstEngine);
    EXPECT_EQ (rig.layer (0).voiceB.engines.currentType, soundTouchEngine);
    EXPECT_EQ (rig.layer (0).voiceA.engines.currentType, granularEngine);
    EXPECT_NE (rig.layer (0).voiceA.engines.active(), firstEngine);
}

TEST (LayerPitch, SpectralEngineStartsTheSoundOnTheFirstFrames)
{
    // A 3 ms burst at the start of the sample, then silence. The spectral engine's pre-roll
    // consumes its latency (about 120 ms) up front, so the shifted burst is heard at once.
    juce::AudioBuffer<float> burst (2, (int) rate);
    burst.clear();
    const auto tone = test::sine (1000.0, 0.003, rate, 0.8f, 2);
    for (int c = 0; c < 2; ++c)
        burst.copyFrom (c, 0, tone, c, 0, tone.getNumSamples());

    test::Rig rig;
    rig.load (0, burst, rate);
    rig.layer (0).params.pitch = 3.0f;
    rig.layer (0).params.pitchEngine = spectralEngine;
    rig.noteOn();
    const auto out = rig.renderSeconds (0.3);

    const auto start = test::rms (out, 0, 0, (int) (0.006 * rate));
    const auto afterLatency = test::rms (out, 0, (int) (0.1 * rate), (int) (0.1 * rate));
    EXPECT_GT (start, 0.05f);
    EXPECT_GT (start, 10.0f * afterLatency);
}
} // namespace
