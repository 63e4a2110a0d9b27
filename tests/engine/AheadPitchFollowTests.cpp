/*
 * Checks that a layer whose sound was rendered ahead at one pitch can play at another without
 * starting a pitch engine. One rig renders ahead, waits for its thread and then has its pitch
 * moved, and the notes it plays are compared with those of a fresh rig that never asks for
 * rendering ahead. The comparison is by tail frequency and level while the held sound is bent to
 * the new pitch, and sample by sample once a sound for that pitch exists. The waits matter, since
 * what a note plays from depends on what the thread has finished.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 64;
constexpr int readyTimeoutMs = 120000; // Debug and sanitizer builds render slowly
constexpr float renderedPitch = 7.0f;
constexpr double toneHz = 110.0;
constexpr double noteSeconds = 0.6;

juce::AudioBuffer<float> kickSample()
{
    return test::fallingKick ({ toneHz, 0.5, 0.6f, 9000.0f, 3, 1, 0.4f }, rate);
}

void buildLayer (test::Rig& rig, int engine, float pitch)
{
    rig.load (0, kickSample(), rate);
    rig.layer (0).params.pitchEngine = engine;
    rig.layer (0).params.pitch = pitch;
}

// Renders one block by itself so that the voice can be inspected just after the note starts, then
// the remainder in a single call, and joins the two. The result is (int) (0.6 * 44100) = 26460
// samples: 64 and then 26396. fromMemory reports only that first look, not the whole note.
juce::AudioBuffer<float> playNote (test::Rig& rig, bool& fromMemory)
{
    rig.noteOn (60);
    auto first = rig.render (block);
    fromMemory = rig.layer (0).voiceA.ahead != nullptr;
    const auto rest = rig.render ((int) (noteSeconds * rate) - block);
    juce::AudioBuffer<float> audio (2, block + rest.getNumSamples());

    for (int c = 0; c < 2; ++c)
    {
        audio.copyFrom (c, 0, first, c, 0, block);
        audio.copyFrom (c, block, rest, c, 0, rest.getNumSamples());
    }

    return audio;
}

juce::AudioBuffer<float> engineRender (int engine, float pitch)
{
    test::Rig rig (rate, block);
    buildLayer (rig, engine, pitch);
    bool fromMemory = false;
    return playNote (rig, fromMemory);
}

/** A layer rendered ahead at renderedPitch, its thread done, then moved to another pitch. */
struct MovedRig : test::Rig
{
    // The pitch moves only after the wait, so the finished sound is the one for renderedPitch. The
    // check is an EXPECT because a constructor cannot use ASSERT: a timeout is recorded and the
    // test body still runs.
    MovedRig (int engine, float offset) : test::Rig (rate, block)
    {
        buildLayer (*this, engine, renderedPitch);
        processor.setRenderingAhead (true);
        EXPECT_TRUE (processor.waitUntilRenderedAhead (readyTimeoutMs));
        layer (0).params.pitch = renderedPitch + offset;
    }
};

/** The tone's frequency late in the note, where only the decaying sine is left. */
double tailHz (const juce::AudioBuffer<float>& audio)
{
    // Measures from 0.2 s to 0.35 s. At 7 semitones up the 110 Hz tone is near 165 Hz, which gives
    // about 25 cycles to count.
    return test::zeroCrossingFrequency (audio, 0, (int) (0.2 * rate), (int) (0.15 * rate), rate);
}

double levelDb (const juce::AudioBuffer<float>& audio)
{
    return test::decibels (test::rms (audio, 0, 0, (int) (0.45 * rate)));
}

TEST (AheadPitchFollow, ANoteUnderAMovedPitchStartsAtOnceFromMemoryAtThatPitch)
{
    // Every engine, and the reach's two ends.
    const struct
    {
        int engine;
        float offset;
    } rows[] = { { rubberBandEngine, 2.0f }, { spectralEngine, -2.0f }, { soundTouchEngine, 0.3f }, { granularEngine, -1.0f } };

    for (const auto& [engine, offset] : rows)
    {
        SCOPED_TRACE (pitchEngineName (engine) + " " + juce::String (offset) + " st");
        MovedRig rig (engine, offset);
        bool fromMemory = false;
        const auto played = playNote (rig, fromMemory);
        EXPECT_TRUE (fromMemory) << "no engine starts for the note";

        // The engine's own render at the new pitch: the tail's pitch to within 5 cents (a
        // sound read at the old pitch is 30 cents off or more); varispeed shortens or
        // lengthens the decay by up to 12%, within 0.6 dB of level over the note.
        const auto reference = engineRender (engine, renderedPitch + offset);
        EXPECT_NEAR (test::cents (tailHz (played), tailHz (reference)), 0.0, 5.0);
        EXPECT_NEAR (levelDb (played), levelDb (reference), 0.6);
    }
}

TEST (AheadPitchFollow, TheSoundForTheMovedPitchIsRenderedAndThenPlaysBitIdenticalToTheEngine)
{
    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
    {
        SCOPED_TRACE (pitchEngineName (engine).toStdString());
        MovedRig rig (engine, 1.0f);
        bool fromMemory = false;
        playNote (rig, fromMemory);
        ASSERT_TRUE (fromMemory);
        // By now the whole note has been rendered and the voice may have let go of its sound, so a
        // null pointer is accepted too.
        EXPECT_TRUE (rig.layer (0).voiceA.aheadReader.isVarispeed() || rig.layer (0).voiceA.ahead == nullptr);

        // The moved pitch needs a sound of its own; without this second wait the next note could
        // still be played varispeed.
        ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
        rig.noteOn (60);
        auto first = rig.render (block);
        EXPECT_FALSE (rig.layer (0).voiceA.aheadReader.isVarispeed()) << "the exact sound is held now";
        rig.render ((int) (noteSeconds * rate)); // the note ends: the next starts on a clear chain

        const auto played = playNote (rig, fromMemory);
        const auto reference = engineRender (engine, renderedPitch + 1.0f);
        // Equal lengths also keep the loop below inside the reference buffer.
        ASSERT_EQ (played.getNumSamples(), reference.getNumSamples());

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < played.getNumSamples(); ++i)
                ASSERT_EQ (played.getSample (c, i), reference.getSample (c, i)) << "channel " << c << " sample " << i;
    }
}

TEST (AheadPitchFollow, APitchMovingWhileANoteSoundsIsFollowedVarispeedWithoutAnEngine)
{
    constexpr float sweepSemitones = 1.5f;
    constexpr int sweepBlocks = 40;

    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
    {
        SCOPED_TRACE (pitchEngineName (engine).toStdString());
        MovedRig rig (engine, 0.0f);
        rig.noteOn (60);
        juce::AudioBuffer<float> audio (2, (int) (noteSeconds * rate));
        int written = 0;

        // The pitch glides up by sweepSemitones over the first blocks and then holds.
        for (int b = 0; written + block <= audio.getNumSamples(); ++b, written += block)
        {
            // Gives 7.0 at block 0, 7.75 at block 20 and 8.5 from block 40 on. The glide ends
            // after 2560 samples, about 58 ms, well before the tail is measured, so a reference at
            // a constant 8.5 is a fair match.
            rig.layer (0).params.pitch = renderedPitch + sweepSemitones * (float) std::min (b, sweepBlocks) / sweepBlocks;
            const auto next = rig.render (block);

            // Leaves before the checks and the copy, as an ended voice need not hold a sound;
            // written then counts only blocks after which the voice was still active.
            if (!rig.layer (0).voiceA.active)
                break;

            ASSERT_NE (rig.layer (0).voiceA.ahead, nullptr) << "block " << b << ": the voice keeps to the sound";
            ASSERT_EQ (rig.layer (0).voiceA.handoverRemaining, 0) << "block " << b;

            for (int c = 0; c < 2; ++c)
                audio.copyFrom (c, written, next, c, 0, block);
        }

        // The tail window ends at 0.35 s, so 0.4 s of audio covers it.
        ASSERT_GT (written, (int) (0.4 * rate)) << "the note sounds through the tail measured";
        // Keeps the samples copied so far and drops the end of the buffer, which was never filled.
        audio.setSize (2, written, true);
        const auto reference = engineRender (engine, renderedPitch + sweepSemitones);
        EXPECT_NEAR (test::cents (tailHz (audio), tailHz (reference)), 0.0, 5.0);
    }
}
} // namespace
