/*
 * Checks how a layer turns a loaded sample into output: resampling, fades, pan, gain, phase,
 * delay, mute and solo, key tracking, pogo warp and clearing. The tests build a rig, load
 * synthetic samples, set parameters, send notes and then read chosen positions of the rendered
 * buffer. Constant samples make the output level show the gain applied, while sines and a ramp
 * show speed and read position. A note takes effect in the render that follows it, and voices
 * carry over from one render to the next, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

/** The output level of a layer playing a constant 0.5, read well after the attack. */
float steadyLevel (const juce::AudioBuffer<float>& out, int channel)
{
    // Sample 4410 at 44100 Hz, so the buffer must hold more than 0.1 s; the callers render 0.2 s.
    return out.getSample (channel, (int) (0.1 * rate));
}

struct RateCase
{
    double fileRate, hostRate;
};

TEST (Layer, PlaysAtItsOwnPitchAndLengthAtAnyHostRate)
{
    // Mixed rates need a read ratio, for example 48000 / 44100, about 1.088 file frames per output
    // frame. Without it the 220 Hz tone would come out near 202 Hz and last about 0.544 s.
    for (const auto c : { RateCase{ 44100.0, 44100.0 }, RateCase{ 48000.0, 44100.0 }, RateCase{ 44100.0, 48000.0 },
                          RateCase{ 48000.0, 48000.0 } })
    {
        SCOPED_TRACE (::testing::Message() << "file " << c.fileRate << " Hz, host " << c.hostRate << " Hz");
        test::Rig rig (c.hostRate);
        rig.load (0, test::sine (220.0, 0.5, c.fileRate), c.fileRate);
        rig.noteOn();
        const auto out = rig.renderSeconds (1.0);

        // Half a second of sound; the last millisecond is the envelope's tail.
        const auto end = test::lastAbove (out, 0, 0.01f);
        // At a 44100 Hz host the end is expected at sample 22050, give or take 88.
        EXPECT_NEAR (end, 0.5 * c.hostRate, 0.002 * c.hostRate);
        // The window runs from 0.05 s to 0.45 s, clear of the attack and of the end of the sound.
        EXPECT_NEAR (test::zeroCrossingFrequency (out, 0, (int) (0.05 * c.hostRate), (int) (0.4 * c.hostRate), c.hostRate), 220.0,
                     0.2);
        EXPECT_NEAR (test::peak (out, 0), 0.5f, 0.001f);
        EXPECT_FALSE (rig.layer (0).voiceA.active);
    }
}

TEST (Layer, InterruptedKickFadesLinearlyUnderTheNewOne)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn();
    rig.render (2205); // 50 ms at full level
    // This note starts at the first sample of the next render, so k below counts from the
    // interruption.
    rig.noteOn();
    const auto out = rig.render (8000);

    // 150 ms fade = 6615 samples from the level at the interruption, 1, while the new kick
    // starts its attack from that same level.
    const int fadeLength = 6615;
    for (int k : { 0, 1000, 3307, 6000, 6614, 6615, 7000 })
    {
        SCOPED_TRACE (k);
        // At 3307 the fade is about 0.5, so the sum is 0.5 + 0.25 = 0.75. At 6614 a factor of
        // about 0.00015 is left, and from 6615 on the new kick stands alone at 0.5.
        const auto fade = k < fadeLength ? 1.0f - (float) k / fadeLength : 0.0f;
        EXPECT_NEAR (out.getSample (0, k), 0.5f + 0.5f * fade, 1.0e-4f);
    }
}

TEST (Layer, ThirdNoteCutsTheFadingKickOffAtOnce)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn();
    rig.render (2205);
    rig.noteOn();
    const auto duringFade = rig.render (2205);
    rig.noteOn();
    const auto out = rig.render (100);

    // The last sample before the third note: the first kick still has about 0.667 of its level,
    // giving 0.5 + 0.333 = 0.833.
    EXPECT_NEAR (duringFade.getSample (0, 2204), 0.5f + 0.5f * (1.0f - 2204.0f / 6615.0f), 1.0e-4f);
    // The first kick is dropped: the second now fades from 1 and the third plays at 1.
    EXPECT_NEAR (out.getSample (0, 0), 1.0f, 1.0e-4f);
    // The second kick is 66 samples into its own fade, so the sum is about 0.995. A first kick
    // still fading underneath would add roughly 0.33.
    EXPECT_NEAR (out.getSample (0, 66), 0.5f + 0.5f * (1.0f - 66.0f / 6615.0f), 1.0e-4f);
}

TEST (Layer, FadeOfZeroLastsOneSample)
{
    test::Rig rig;
    rig.processor.interruptFade() = 0.0f;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn();
    rig.render (640);
    rig.noteOn();
    const auto out = rig.render (64);

    // Even with a zero fade time the old kick gives its full 0.5 to one sample, hence 0.5 + 0.5 =
    // 1, and is gone on the next.
    EXPECT_NEAR (out.getSample (0, 0), 1.0f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, 1), 0.5f, 1.0e-5f);
}

TEST (Layer, NoteOffFadesTheKickOutAndEndsTheVoice)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn();
    rig.render (882); // 20 ms
    // The release is linear over 6615 samples, the same length as the fade after an interruption.
    rig.noteOff();
    const auto out = rig.render (7000);

    for (int k : { 0, 2000, 5000, 6614 })
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (out.getSample (0, k), 0.5f * (1.0f - (float) k / 6615.0f), 1.0e-4f);
    }

    // Sample 6615 is the first one past the fade. It has to be exactly zero, and the voice has to
    // be inactive rather than running on in silence.
    EXPECT_EQ (test::peak (out, 0, 6615), 0.0f);
    EXPECT_FALSE (rig.layer (0).voiceA.active);
}

TEST (Layer, PanIsABalance)
{
    struct Case
    {
        float pan, left, right;
    };

    // The side panned towards keeps its full level and the other drops by the pan amount: -0.5
    // leaves the left at 1 and brings the right to 1 - 0.5 = 0.5. A constant-power law would lower
    // both sides at the centre and fail the first case.
    for (const auto c : { Case{ 0.0f, 1.0f, 1.0f }, Case{ 1.0f, 0.0f, 1.0f }, Case{ -0.5f, 1.0f, 0.5f }, Case{ 0.5f, 0.5f, 1.0f },
                          Case{ -1.0f, 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.pan);
        test::Rig rig;
        rig.load (0, test::constant (0.5f, 1.0, rate), rate);
        rig.layer (0).params.pan = c.pan;
        rig.noteOn();
        const auto out = rig.renderSeconds (0.2);
        EXPECT_NEAR (steadyLevel (out, 0), 0.5f * c.left, 1.0e-5f);
        EXPECT_NEAR (steadyLevel (out, 1), 0.5f * c.right, 1.0e-5f);
    }
}

TEST (Layer, GainInDecibelsWithSilenceAtMinus100)
{
    struct Case
    {
        float gainDb, gain;
    };

    // The factor is 10^(dB / 20), so 6 dB gives 1.99526. At -99 dB a tiny signal still passes,
    // while -100 and below must give zero.
    for (const auto c : { Case{ 6.0f, 1.99526f }, Case{ -6.0f, 0.501187f }, Case{ 10.0f, 3.16228f }, Case{ -99.0f, 1.12202e-5f },
                          Case{ -100.0f, 0.0f }, Case{ -150.0f, 0.0f } })
    {
        SCOPED_TRACE (c.gainDb);
        test::Rig rig;
        rig.load (0, test::constant (0.5f, 0.3, rate), rate);
        rig.layer (0).params.gainDb = c.gainDb;
        rig.noteOn();
        const auto out = rig.renderSeconds (0.2);
        // The tolerance is one part in 10000 of the expected level, plus 1e-9 so that the zero
        // cases have some margin. A layer at -99 dB gives 5.6e-6, so a leak of that size at -100
        // dB would be caught.
        EXPECT_NEAR (steadyLevel (out, 0), 0.5f * c.gain, 0.5f * c.gain * 1.0e-4f + 1.0e-9f);

        // A silenced layer still plays its voice to the end.
        EXPECT_TRUE (rig.layer (0).voiceA.active);
        // The two renders add up to 0.4 s, past the end of the 0.3 s sample.
        rig.renderSeconds (0.2);
        EXPECT_FALSE (rig.layer (0).voiceA.active);
    }
}

TEST (Layer, PhaseInvertFlipsTheSign)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.layer (0).params.phase = true;
    rig.noteOn();
    const auto out = rig.renderSeconds (0.2);
    // The sample is read with its sign, since a peak or RMS value could not tell -0.5 from 0.5.
    EXPECT_NEAR (steadyLevel (out, 0), -0.5f, 1.0e-6f);
    EXPECT_NEAR (steadyLevel (out, 1), -0.5f, 1.0e-6f);
}

TEST (Layer, StartDelayShiftsTheKickBySamples)
{
    struct Case
    {
        double hostRate;
        float delayMs;
        int shift;
    };

    // The delay becomes a whole number of samples: 0.5 ms at 44100 Hz is 22.05, so the shift is
    // 22.
    for (const auto c :
         { Case{ 44100.0, 10.0f, 441 }, Case{ 48000.0, 10.0f, 480 }, Case{ 44100.0, 0.5f, 22 }, Case{ 48000.0, 200.0f, 9600 } })
    {
        SCOPED_TRACE (::testing::Message() << c.delayMs << " ms at " << c.hostRate);
        // Made at the host rate, so no rate conversion is needed in either rig.
        const auto sample = test::sine (100.0, 0.3, c.hostRate);

        test::Rig reference (c.hostRate);
        reference.load (0, sample, c.hostRate);
        reference.noteOn();
        const auto dry = reference.renderSeconds (0.5);

        test::Rig delayed (c.hostRate);
        delayed.load (0, sample, c.hostRate);
        delayed.layer (0).params.delayMs = c.delayMs;
        delayed.noteOn();
        const auto out = delayed.renderSeconds (0.5);

        EXPECT_EQ (test::peak (out, 0, 0, c.shift), 0.0f);
        // The bound keeps i + shift inside the buffer. Even the longest delay, 0.2 s, leaves room
        // for the whole 0.3 s sample in the 0.5 s render.
        for (int i = 0; i + c.shift < out.getNumSamples(); i += 97)
            ASSERT_EQ (out.getSample (0, i + c.shift), dry.getSample (0, i)) << "at " << i;
    }
}

TEST (Layer, MonoPlaysOnBothSidesAndExtraChannelsAreNotHeard)
{
    juce::AudioBuffer<float> fourChannels (4, (int) rate);
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (fourChannels.getWritePointer (c), 0.1f * (float) (c + 1), (int) rate);

    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate, 1), rate);
    rig.load (1, fourChannels, rate);
    // Silenced by gain rather than by mute, because a muted layer does not advance. This voice
    // starts with the same note and keeps running until it is turned up below.
    rig.layer (1).params.gainDb = -100.0f;
    rig.noteOn();
    auto out = rig.renderSeconds (0.2);
    EXPECT_NEAR (steadyLevel (out, 0), 0.5f, 1.0e-6f);
    EXPECT_NEAR (steadyLevel (out, 1), 0.5f, 1.0e-6f);

    rig.layer (0).params.mute = true;
    rig.layer (1).params.gainDb = 0.0f;
    out = rig.renderSeconds (0.2);
    // Read once the gain has ramped up.
    EXPECT_NEAR (steadyLevel (out, 0), 0.1f, 1.0e-6f);
    // Mixing in the third and fourth channels, which hold 0.3 and 0.4, would raise these levels
    // above 0.1 and 0.2.
    EXPECT_NEAR (steadyLevel (out, 1), 0.2f, 1.0e-6f);
}

TEST (Layer, SoloAndMuteDecideWhatSounds)
{
    struct Case
    {
        const char* name;
        std::array<bool, 3> solo, mute;
        float level;
    };

    // A solo silences the layers that are not soloed, and mute wins over solo, so the last case is
    // silent.
    const Case cases[] = {
        { "all play", { false, false, false }, { false, false, false }, 0.7f },
        { "Punch soloed", { false, true, false }, { false, false, false }, 0.2f },
        { "two soloed", { true, false, true }, { false, false, false }, 0.5f },
        { "Top Kick muted", { false, false, false }, { false, false, true }, 0.3f },
        { "soloed and muted", { false, true, false }, { false, true, false }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::Rig rig;
        // Every subset of these levels has its own sum, so the total tells which layers sounded:
        // 0.5 can only be 0.1 + 0.4.
        const float levels[] = { 0.1f, 0.2f, 0.4f };
        for (int i = 0; i < 3; ++i)
        {
            rig.load (i, test::constant (levels[i], 1.0, rate), rate);
            rig.layer (i).params.solo = c.solo[(size_t) i];
            rig.layer (i).params.mute = c.mute[(size_t) i];
        }

        rig.noteOn();
        EXPECT_NEAR (steadyLevel (rig.renderSeconds (0.2), 0), c.level, 1.0e-5f);
    }
}

TEST (Layer, MutedLayerDoesNotAdvance)
{
    // A ramp shows where in the sample the voice reads.
    constexpr int length = 44100;
    juce::AudioBuffer<float> ramp (1, length);
    for (int i = 0; i < length; ++i)
        ramp.setSample (0, i, 0.9f * (float) i / length);

    test::Rig rig;
    rig.load (0, ramp, rate);
    rig.layer (0).params.mute = true;
    rig.noteOn();
    EXPECT_EQ (test::peak (rig.renderSeconds (0.1), 0), 0.0f);

    rig.layer (0).params.mute = false;
    const auto out = rig.render (1000);
    // Had the voice kept reading through the 4410 muted samples, this would be ramp position 4910,
    // about 0.100, instead of position 500, about 0.010.
    EXPECT_NEAR (out.getSample (0, 500), ramp.getSample (0, 500), 1.0e-6f);
}

TEST (Layer, KeyTrackingOffsetIsTakenAtNoteStart)
{
    test::Rig rig;
    for (int i : { 0, 3 })
    {
        rig.load (i, test::constant (0.5f, 1.0, rate), rate);
        rig.layer (i).params.rootNote = 60;
    }

    rig.noteOn (72);
    // The note has to be rendered before the voice's fields can be read. Layer 3 tracks the key,
    // so its offset is 72 - 60 = 12; layer 0 does not.
    rig.render (64);
    EXPECT_EQ (rig.layer (3).voiceA.keyTrackSemitones, 12.0f);
    EXPECT_EQ (rig.layer (0).voiceA.keyTrackSemitones, 0.0f);
    // A voice with a shift runs through an engine, and one without is passed straight through.
    EXPECT_FALSE (rig.layer (3).voiceA.engines.bypass);
    EXPECT_TRUE (rig.layer (0).voiceA.engines.bypass);
}

TEST (Layer, PogoWarpBendsSpeedButKeepsTheRegionLength)
{
    auto render = [] (float pogo)
    {
        test::Rig rig;
        rig.load (0, test::sine (200.0, 0.5, rate), rate);
        rig.processor.masterParams().pogoAmount = pogo;
        rig.noteOn();
        return rig.renderSeconds (0.7);
    };

    const auto straight = render (0.0f);
    const auto falling = render (0.2f);
    const auto rising = render (-0.2f);

    // A threshold of zero finds the last sample that is not silent, so the lengths are compared to
    // within one sample.
    const auto lengthOf = [] (const juce::AudioBuffer<float>& out) { return test::lastAbove (out, 0, 0.0f); };
    EXPECT_NEAR (lengthOf (falling), lengthOf (straight), 1);
    EXPECT_NEAR (lengthOf (rising), lengthOf (straight), 1);

    const auto early = [] (const juce::AudioBuffer<float>& out) { return test::zeroCrossingFrequency (out, 0, 0, 2205, rate); };
    // From 0.45 s to 0.49 s, just inside the 0.5 s region.
    const auto late = [] (const juce::AudioBuffer<float>& out)
    { return test::zeroCrossingFrequency (out, 0, 19845, 1764, rate); };
    EXPECT_NEAR (early (straight), 200.0, 2.0);
    // A positive amount starts fast and ends slow, and a negative one does the opposite. The two
    // parts balance out, which is how the length stays the same.
    EXPECT_GT (early (falling), 280.0);
    EXPECT_LT (late (falling), 170.0);
    EXPECT_LT (early (rising), 150.0);
    EXPECT_GT (late (rising), 230.0);
}

TEST (Layer, ClearedLayerStopsAndIgnoresNotes)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.layer (0).params.rootNote = 65;
    rig.noteOn();
    rig.render (640);

    // Cleared while the voice is sounding: the next block must be silent from its first sample,
    // with no fade-out.
    rig.layer (0).clearSample();
    EXPECT_TRUE (rig.layer (0).getFile().isEmpty());
    EXPECT_EQ (rig.layer (0).params.rootNote, 65); // the sound's settings stay
    EXPECT_EQ (test::peak (rig.render (64), 0), 0.0f);
    EXPECT_FALSE (rig.layer (0).voiceA.active);

    rig.noteOn();
    EXPECT_EQ (test::peak (rig.render (640), 0), 0.0f);
    EXPECT_FALSE (rig.layer (0).voiceA.active);
}

TEST (Layer, TriggerFlagIsSetAtEveryStart)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    EXPECT_FALSE (rig.layer (0).triggerFlag.load());
    rig.noteOn();
    rig.render (64);
    // The exchange reads and clears the flag in one atomic step, so a start set between a separate
    // read and clear could not be lost.
    EXPECT_TRUE (rig.layer (0).triggerFlag.exchange (false));
    EXPECT_FALSE (rig.layer (1).triggerFlag.load()); // no sample, no start
}
} // namespace
