#include <gtest/gtest.h>

#include "engine/KickRenderer.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

/** Frames in a rendered file, or -1 when it cannot be read. */
juce::int64 framesIn (const juce::File& file, ThudcraftAudioProcessor& processor, int* bits = nullptr, double* fileRate = nullptr)
{
    std::unique_ptr<juce::AudioFormatReader> reader (processor.getFormatManager().createReaderFor (file));
    if (reader == nullptr)
        return -1;
    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;
    if (fileRate != nullptr)
        *fileRate = reader->sampleRate;
    EXPECT_EQ (reader->numChannels, 2u);
    return reader->lengthInSamples;
}

TEST (KickRenderer, FileLengthFollowsTheVoicesTheTailAndTheLimit)
{
    struct Case
    {
        const char* name;
        double sampleSeconds;
        int blocks;
    };

    // Voices over in the first block: 2 s of tail, in whole blocks. Still sounding at 20 s: the limit.
    const Case cases[] = { { "short click", 100.0 / rate, 173 }, { "longer than the limit", 25.0, 1723 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TempFolder folder;
        test::Rig rig (rate, 256);
        rig.load (0, test::constant (0.5f, c.sampleSeconds, rate, 2), rate);
        if (c.blocks == 173)
        {
            // An envelope of a few milliseconds, so the voice ends inside the first block.
            rig.layer (0).params.envelope.decayMs = 1.0f;
            rig.layer (0).params.envelope.releaseMs = 1.0f;
            rig.layer (0).params.sustainMarkerMs = 2.0f;
        }

        const auto file = folder.file ("out.wav");
        ASSERT_TRUE (KickRenderer (rig.processor).renderNoteToFile (file, 60));

        int bits = 0;
        double fileRate = 0.0;
        EXPECT_EQ (framesIn (file, rig.processor, &bits, &fileRate), (juce::int64) c.blocks * KickRenderer::defaultBlockSamples);
        EXPECT_EQ (bits, 24);
        EXPECT_EQ (fileRate, rate);
        EXPECT_FALSE (rig.layer (0).voiceA.active); // voices are reset after a render
    }
}

TEST (KickRenderer, RenderIsTheLiveKickAndLeavesLoopOnHoldAsItWas)
{
    test::TempFolder folder;
    test::Rig rig (rate, 512);
    rig.load (0, test::sine (120.0, 0.3, rate, 0.5f, 2), rate);
    rig.processor.loopOnHold().loopOnHold = true;

    const auto file = folder.file ("kick.wav");
    ASSERT_TRUE (KickRenderer (rig.processor).renderNoteToFile (file, 60));
    EXPECT_TRUE (rig.processor.loopOnHold().loopOnHold);
    EXPECT_FALSE (rig.processor.loopOnHold().loopRunning);

    // One kick only, as live with loop off: the file matches a live render to 24-bit precision.
    rig.processor.loopOnHold().loopOnHold = false;
    rig.noteOn (60, 127);
    const auto live = rig.renderSeconds (1.0);

    std::unique_ptr<juce::AudioFormatReader> reader (rig.processor.getFormatManager().createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> rendered (2, (int) rate);
    reader->read (&rendered, 0, (int) rate, 0, true, true);

    for (int i = 0; i < (int) rate; i += 37)
        ASSERT_NEAR (rendered.getSample (0, i), live.getSample (0, i), 1.0e-6f) << "at " << i;

    EXPECT_LT (test::peak (rendered, 0, (int) (0.5 * rate)), 1.0e-6f); // no retrigger
}

TEST (KickRenderer, WithoutAPreparedDeviceFilesAre44100Hz)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    const auto file = folder.file ("unprepared.wav");
    ASSERT_TRUE (KickRenderer (processor).renderNoteToFile (file, 60));

    double fileRate = 0.0;
    EXPECT_EQ (framesIn (file, processor, nullptr, &fileRate), 173 * 512);
    EXPECT_EQ (fileRate, 44100.0);
}
TEST (KickRenderer, ASequenceLastsUntilItsLastEventHasSounded)
{
    // A note long after the first: the render carries it and its tail, and matches the file
    // render of a single note at the start.
    test::Rig rig (rate, 512);
    rig.load (0, test::constant (0.5f, 0.05, rate, 2), rate);
    const auto lateNote = (int) (3.0 * rate);

    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), lateNote);

    KickRenderer renderer (rig.processor);
    const auto sequence = renderer.renderSequence (events);
    const auto single = renderer.renderNote (60);

    EXPECT_EQ (sequence.getNumSamples() % KickRenderer::defaultBlockSamples, 0);
    EXPECT_GE (sequence.getNumSamples(), lateNote + (int) (2.0 * rate));
    EXPECT_GT (test::peak (sequence, 0, lateNote, KickRenderer::defaultBlockSamples), 0.1f);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (
            std::equal (single.getReadPointer (c), single.getReadPointer (c) + lateNote / 2, sequence.getReadPointer (c)));
}
} // namespace
