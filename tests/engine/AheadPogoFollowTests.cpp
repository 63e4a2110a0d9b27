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
constexpr float silentLevel = 1.0e-4f; // -80 dB: where a note has ended

juce::AudioBuffer<float> kickSample()
{
    return test::fallingKick ({ toneHz, 0.5, 0.6f, 9000.0f, 3, 1, 0.4f }, rate);
}

/** A layer at renderedPitch under a Pogo. */
void buildLayer (test::Rig& rig, float pogo)
{
    rig.load (0, kickSample(), rate);
    rig.layer (0).params.pitchEngine = defaultPitchEngineType;
    rig.layer (0).params.pitch = renderedPitch;
    rig.processor.masterParams().pogoAmount = pogo;
}

/** Plays a note for noteSeconds, setting Pogo before each block; tells whether each block played
    the sound rendered ahead without a hand-over to the engine. */
juce::AudioBuffer<float> playNote (test::Rig& rig, const std::function<float (int)>& pogoAtBlock, bool& fromMemory)
{
    juce::AudioBuffer<float> audio (2, (int) (noteSeconds * rate) / block * block);
    fromMemory = true;
    rig.noteOn (60);

    for (int b = 0, written = 0; written + block <= audio.getNumSamples(); ++b, written += block)
    {
        rig.processor.masterParams().pogoAmount = pogoAtBlock (b);
        const auto next = rig.render (block);
        const auto& voice = rig.layer (0).voiceA;
        fromMemory = fromMemory && (!voice.active || (voice.ahead != nullptr && voice.handoverRemaining == 0));

        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, written, next, c, 0, block);
    }

    return audio;
}

juce::AudioBuffer<float> engineRender (float pogo)
{
    test::Rig rig (rate, block);
    buildLayer (rig, pogo);
    bool fromMemory = false;
    return playNote (
        rig, [pogo] (int) { return pogo; }, fromMemory);
}

/** A layer rendered ahead at Pogo 0, its thread done. */
struct RenderedRig : test::Rig
{
    RenderedRig() : test::Rig (rate, block)
    {
        buildLayer (*this, 0.0f);
        processor.setRenderingAhead (true);
        EXPECT_TRUE (processor.waitUntilRenderedAhead (readyTimeoutMs));
    }
};

/** The falling tone's frequency in a window of the note, where the warp bends it most. */
double toneHzAt (const juce::AudioBuffer<float>& audio, double startSeconds)
{
    return test::zeroCrossingFrequency (audio, 0, (int) (startSeconds * rate), (int) (0.05 * rate), rate);
}

double levelDb (const juce::AudioBuffer<float>& audio)
{
    return test::decibels (test::rms (audio, 0, 0, (int) (0.45 * rate)));
}

/** The rest once the engine's render is taken away, relative to that render, in dB. */
double residualDb (const juce::AudioBuffer<float>& played, const juce::AudioBuffer<float>& reference)
{
    juce::AudioBuffer<float> difference (played);
    difference.addFrom (0, 0, reference, 0, 0, reference.getNumSamples(), -1.0f);
    return test::decibels (test::rms (difference, 0) / test::rms (reference, 0));
}

TEST (AheadPogoFollow, ANoteUnderAMovedPogoStartsFromMemoryAsTheEngineWouldPlayIt)
{
    // The reach's two ends.
    for (const auto pogo : { AheadSoundReader::maxPogoDifference, -AheadSoundReader::maxPogoDifference })
    {
        SCOPED_TRACE ("Pogo " + juce::String (pogo));
        RenderedRig rig;
        const auto unwarped = engineRender (0.0f);
        bool fromMemory = false;
        const auto played = playNote (
            rig, [pogo] (int) { return pogo; }, fromMemory);
        EXPECT_TRUE (fromMemory) << "no engine starts for the note";
        EXPECT_TRUE (rig.layer (0).voiceA.aheadReader.isWarped() || !rig.layer (0).voiceA.active);

        // Against the engine's own render at the new Pogo: the warp keeps the length to the
        // block (it moves no end); the falling tone's pitch late in the note to within 5 cents
        // and early, where it falls fastest, to within 30 (measured 1 and 21), where the sound
        // played unwarped is 130 to 240 cents off; level within 0.3 dB (measured 0.2). The
        // engines keep no phase across a Pogo change, so what is left after taking the engine's
        // render away is only asked to be less than the unwarped sound's.
        const auto reference = engineRender (pogo);
        EXPECT_NEAR (test::lastAbove (played, 0, silentLevel), test::lastAbove (reference, 0, silentLevel), block);

        const struct
        {
            double seconds, toleranceCents;
        } windows[] = { { 0.05, 30.0 }, { 0.3, 5.0 } };

        for (const auto& [seconds, toleranceCents] : windows)
        {
            SCOPED_TRACE (juce::String (seconds) + " s");
            EXPECT_NEAR (test::cents (toneHzAt (played, seconds), toneHzAt (reference, seconds)), 0.0, toleranceCents);
            EXPECT_GT (std::abs (test::cents (toneHzAt (unwarped, seconds), toneHzAt (reference, seconds))), 100.0)
                << "the case must tell a warped sound from an unwarped one";
        }

        EXPECT_NEAR (levelDb (played), levelDb (reference), 0.3);
        EXPECT_LT (residualDb (played, reference), residualDb (unwarped, reference));
    }
}

TEST (AheadPogoFollow, APogoMovingWhileANoteSoundsIsFollowedAlongTheWarpWithoutAnEngine)
{
    constexpr float finalPogo = 0.08f;
    constexpr int sweepBlocks = 40;
    RenderedRig rig;
    bool fromMemory = false;
    const auto played = playNote (
        rig, [=] (int b) { return finalPogo * (float) std::min (b, sweepBlocks) / sweepBlocks; }, fromMemory);
    EXPECT_TRUE (fromMemory) << "the voice keeps to the sound, with no hand-over";

    // Late in the note the warp is the final Pogo's alone.
    const auto reference = engineRender (finalPogo);
    EXPECT_NEAR (test::cents (toneHzAt (played, 0.3), toneHzAt (reference, 0.3)), 0.0, 5.0);
}
} // namespace
