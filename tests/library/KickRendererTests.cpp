/*
 * Renders kicks to WAV files in temporary folders and checks what lands on disk against the
 * expected length, format, sound and names. Where audio is needed, a test::Rig supplies the
 * processor, layer 0 gets a short generated sample, and the result is read back through the
 * processor's own format manager. The export tests go one level up: they write a whole range of
 * notes and check the returned count, text and colour along with the files.
 */
#include <gtest/gtest.h>

#include "library/KickRenderer.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

/** Frames in a rendered file, or -1 when it cannot be read. */
juce::int64 framesIn (const juce::File& file, ThudcraftAudioProcessor& processor, int* bits = nullptr, double* fileRate = nullptr)
{
    std::unique_ptr<juce::AudioFormatReader> reader (processor.formatManager.createReaderFor (file));
    // No real length is negative, so an unreadable file fails the caller's comparison without a
    // separate check.
    if (reader == nullptr)
        return -1;
    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;
    if (fileRate != nullptr)
        *fileRate = reader->sampleRate;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ (reader->numChannels, 2u);
    return reader->lengthInSamples;
}

// With blocks of 512 frames, 2 s of tail are 88200 / 512 = 172.3, rounded up to 173 blocks, and
// the 20 s limit is 882000 / 512 = 1722.7, rounded up to 1723. The file therefore runs slightly
// past both times.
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
        // The block count doubles as the mark of the short case, so another case expecting 173
        // blocks would get this envelope too.
        if (c.blocks == 173)
        {
            // An envelope of a few milliseconds, so the voice ends inside the first block.
            rig.layer (0).params.envelope.decayMs = 1.0f;
            rig.layer (0).params.envelope.releaseMs = 1.0f;
            rig.layer (0).params.sustainMarkerMs = 2.0f;
        }

        const auto file = folder.file ("out.wav");
        ASSERT_TRUE (rig.processor.renderNoteToFile (file, 60));

        int bits = 0;
        double fileRate = 0.0;
        EXPECT_EQ (framesIn (file, rig.processor, &bits, &fileRate), (juce::int64) c.blocks * KickRenderer::renderBlockSamples);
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
    // Looping is switched on before the render, which has to leave it out of the file and still
    // hand the setting back unchanged.
    rig.processor.loop.loopOnHold = true;

    const auto file = folder.file ("kick.wav");
    ASSERT_TRUE (rig.processor.renderNoteToFile (file, 60));
    EXPECT_TRUE (rig.processor.loop.loopOnHold);
    EXPECT_FALSE (rig.processor.loop.loopRunning);

    // One kick only, as live with loop off: the file matches a live render to 24-bit precision.
    rig.processor.loop.loopOnHold = false;
    // The live kick can follow on the same rig because the render leaves its voices reset.
    rig.noteOn (60, 127);
    const auto live = rig.renderSeconds (1.0);

    std::unique_ptr<juce::AudioFormatReader> reader (rig.processor.formatManager.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> rendered (2, (int) rate);
    reader->read (&rendered, 0, (int) rate, 0, true, true);

    // One 24-bit step is about 1.2e-7, so the tolerance allows roughly eight steps. Every 37th
    // frame gives 1192 comparisons over the second.
    for (int i = 0; i < (int) rate; i += 37)
        ASSERT_NEAR (rendered.getSample (0, i), live.getSample (0, i), 1.0e-6f) << "at " << i;

    // The sample lasts 0.3 s, so anything audible from 0.5 s on would be a second hit.
    EXPECT_LT (test::peak (rendered, 0, (int) (0.5 * rate)), 1.0e-6f); // no retrigger
}

TEST (KickRenderer, NoteNamesUseFlatsAndOctavesFromMinusTwo)
{
    // The octave is the note number divided by 12, less 2: 60 / 12 - 2 = 3, and 81 / 12 rounds
    // down to 6, which gives 4 with 9 semitones left over, an A.
    EXPECT_EQ (KickRenderer::exportNoteName (60), "C3");
    EXPECT_EQ (KickRenderer::exportNoteName (57), "A2");
    EXPECT_EQ (KickRenderer::exportNoteName (81), "A4");
    EXPECT_EQ (KickRenderer::exportNoteName (58), "Bb2");
    EXPECT_EQ (KickRenderer::exportNoteName (61), "Db3");
    EXPECT_EQ (KickRenderer::exportNoteName (0), "C-2");
    EXPECT_EQ (KickRenderer::exportFileName (72), "Thudcraft_Export_C4.wav");
}

TEST (KickRenderer, ExportsWriteEveryNoteAndReportTheFolder)
{
    test::TempFolder folder;
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 0.01, rate, 2), rate);
    const auto target = folder.file ("export");

    // The last argument chooses the notes: true writes only 60 and 72, false writes 57 to 81.
    const auto two = KickRenderer::exportToFolder (rig.processor, target, true);
    EXPECT_EQ (two.failures, 0);
    EXPECT_EQ (two.text, "Export finished (C3 + C4): " + target.getFullPathName());
    EXPECT_EQ (two.colour, juce::Colour (0xff94a3b8));
    EXPECT_TRUE (target.getChildFile ("Thudcraft_Export_C3.wav").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("Thudcraft_Export_C4.wav").existsAsFile());

    const auto full = KickRenderer::exportToFolder (rig.processor, target, false);
    EXPECT_EQ (full.text, "Full export finished (A2-A4): " + target.getFullPathName());
    for (const auto* name : { "A2", "Bb2", "Db3", "Eb3", "Gb3", "Ab3", "C4", "A4" })
        EXPECT_TRUE (target.getChildFile ("Thudcraft_Export_" + juce::String (name) + ".wav").existsAsFile()) << name;
    // A2 to A4 is 81 - 57 + 1 = 25 notes. C3 and C4 from the first export carry the same names, so
    // they add no further files.
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 25);
}

TEST (KickRenderer, AnUnwritableFolderCountsEveryNoteAsFailed)
{
    // A plain file where the folder should be: nothing can be written below it, even as root.
    test::TempFolder folder;
    const auto blocked = folder.file ("not-a-folder");
    ASSERT_TRUE (blocked.replaceWithText ("x"));

    test::Rig rig;
    rig.load (0, test::constant (0.5f, 0.01, rate, 2), rate);
    const auto result = KickRenderer::exportToFolder (rig.processor, blocked, false);

    // The count reaches 25 only if the export carries on after a failed note instead of stopping
    // at the first.
    EXPECT_EQ (result.failures, 25);
    EXPECT_EQ (result.text, "25 file(s) could not be written - remaining notes were exported anyway.");
    EXPECT_EQ (result.colour, juce::Colour (0xffff4500));
}

TEST (KickRenderer, WithoutAPreparedDeviceFilesAre44100Hz)
{
    test::TempFolder folder;
    // prepareToPlay is not called, so the renderer has no device rate to use. No sample is loaded
    // here either, and the file still gets the full 2 s of tail.
    ThudcraftAudioProcessor processor;
    const auto file = folder.file ("unprepared.wav");
    ASSERT_TRUE (processor.renderNoteToFile (file, 60));

    double fileRate = 0.0;
    EXPECT_EQ (framesIn (file, processor, nullptr, &fileRate), 173 * 512);
    EXPECT_EQ (fileRate, 44100.0);
}
} // namespace
