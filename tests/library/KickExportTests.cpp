/*
 * Tests the export of a kick to one WAV file per note, both as a call that returns once the files
 * are done and as a background job. The tests write real files to a temporary folder and judge the
 * export by file names, counts, bytes and the message it reports. Byte comparisons need a
 * reference written first: notes rendered one by one for the worker counts, a blocking export for
 * the job. The job tests pump the message loop, because the job has its clones made on the message
 * thread.
 */
#include <gtest/gtest.h>

#include "engine/KickRenderer.h"
#include "library/KickExport.h"
#include "support/MessageGaps.h"
#include "support/TestAudio.h"
#include "support/WholeKick.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int exportTimeoutMs = 20000;
constexpr double longestStallMs = 100.0; // the message thread never stops answering for longer

// The octave is the note number divided by 12, rounded down, less 2: 60 gives 5 - 2, so C3, and 57
// gives 4 - 2 with remainder 9, so A2.
TEST (KickExport, NoteNamesUseFlatsAndOctavesFromMinusTwo)
{
    EXPECT_EQ (KickExport::exportNoteName (60), "C3");
    EXPECT_EQ (KickExport::exportNoteName (57), "A2");
    EXPECT_EQ (KickExport::exportNoteName (81), "A4");
    EXPECT_EQ (KickExport::exportNoteName (58), "Bb2");
    EXPECT_EQ (KickExport::exportNoteName (61), "Db3");
    EXPECT_EQ (KickExport::exportNoteName (0), "C-2");
    EXPECT_EQ (KickExport::exportFileName (72), "Thudcraft_Export_C4.wav");
}

TEST (KickExport, ExportsWriteEveryNoteAndReportTheFolder)
{
    test::TempFolder folder;
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 0.01, rate, 2), rate);
    const auto target = folder.file ("export");

    const auto two = KickExport::exportToFolder (rig.processor, target, true);
    EXPECT_EQ (two.failures, 0);
    EXPECT_EQ (two.text, "Export finished (C3 + C4): " + target.getFullPathName());
    EXPECT_TRUE (two.succeeded());
    EXPECT_TRUE (target.getChildFile ("Thudcraft_Export_C3.wav").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("Thudcraft_Export_C4.wav").existsAsFile());

    const auto full = KickExport::exportToFolder (rig.processor, target, false);
    EXPECT_EQ (full.text, "Full export finished (A2-A4): " + target.getFullPathName());
    // Both ends of the range and each of the five flats, so a name spelt with a sharp would be
    // missed here.
    for (const auto* name : { "A2", "Bb2", "Db3", "Eb3", "Gb3", "Ab3", "C4", "A4" })
        EXPECT_TRUE (target.getChildFile ("Thudcraft_Export_" + juce::String (name) + ".wav").existsAsFile()) << name;
    // Notes 57 (A2) to 81 (A4) make 81 - 57 + 1 = 25 files. C3 and C4 from the first export lie in
    // that range, so the total also shows that they got no second copy under another name.
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 25);
}

TEST (KickExport, AnUnwritableFolderCountsEveryNoteAsFailed)
{
    // A plain file where the folder should be: nothing can be written below it, even as root.
    test::TempFolder folder;
    const auto blocked = folder.file ("not-a-folder");
    ASSERT_TRUE (blocked.replaceWithText ("x"));

    test::Rig rig;
    rig.load (0, test::constant (0.5f, 0.01, rate, 2), rate);
    const auto result = KickExport::exportToFolder (rig.processor, blocked, false);

    // A failed note does not end the export; if it did, the count would stay below 25.
    EXPECT_EQ (result.failures, 25);
    EXPECT_EQ (result.text, "25 file(s) could not be written - remaining notes were exported anyway.");
    EXPECT_FALSE (result.succeeded());
}
TEST (KickExport, EveryWorkerCountWritesTheFilesOfNotesRenderedAlone)
{
    test::TempFolder folder;
    test::Rig rig (rate, KickRenderer::defaultBlockSamples);
    test::setUpWholeKick (rig);

    // Each note rendered alone, from rest, on a processor of its own.
    juce::Array<juce::File> alone;
    for (auto note : KickExport::exportNotes (true))
    {
        // A new clone for each note keeps anything left over from the previous note out of the
        // reference.
        const auto kick = rig.processor.cloneKick();
        kick->setPlayConfigDetails (0, 2, rate, KickRenderer::defaultBlockSamples);
        kick->prepareToPlay (rate, KickRenderer::defaultBlockSamples);
        alone.add (folder.file ("alone").getChildFile (KickExport::exportFileName (note)));
        // Also true when the folder already exists, as it does for the second note.
        ASSERT_TRUE (alone.getLast().getParentDirectory().createDirectory());
        ASSERT_TRUE (KickRenderer (*kick).renderNoteToFile (alone.getLast(), note));
    }

    // With two notes to write, one worker has to render both in turn, and three are more than
    // there are notes.
    for (const auto workers : { 1, 2, 3 })
    {
        SCOPED_TRACE (juce::String (workers) + " worker(s)");
        const auto target = folder.file ("workers" + juce::String (workers));
        EXPECT_TRUE (KickExport::exportToFolder (rig.processor, target, true, workers).succeeded());

        for (const auto& file : alone)
            EXPECT_TRUE (target.getChildFile (file.getFileName()).hasIdenticalContentTo (file)) << file.getFileName();
    }
}

TEST (KickExport, AnExportJobWritesTheSameFilesWhileTheMessageThreadKeepsAnswering)
{
    test::TempFolder folder;
    test::Rig rig (rate, KickRenderer::defaultBlockSamples);
    test::setUpWholeKick (rig);
    const auto onMessageThread = folder.file ("message-thread");
    // Asserted because an empty reference folder would leave the comparison at the end with
    // nothing to check.
    ASSERT_TRUE (KickExport::exportToFolder (rig.processor, onMessageThread, true).succeeded());

    for (const auto workers : { 1, 3 })
    {
        SCOPED_TRACE (juce::String (workers) + " worker(s)");
        const auto target = folder.file ("job" + juce::String (workers));
        const auto job = KickExport::startExport (rig.processor, target, true, workers);
        double lastProgress = 0.0;
        bool progressFell = false;
        const auto run = test::runMessageLoopUntil (
            [&]
            {
                // Compared before lastProgress is updated, and kept once set: readings of 0.5,
                // 0.3, 0.6 set it at 0.3, and the later rise does not clear it.
                progressFell = progressFell || job->getProgress() < lastProgress;
                lastProgress = job->getProgress();
                return job->isDone();
            },
            exportTimeoutMs);

        ASSERT_TRUE (run.finished);
        EXPECT_LT (run.longestGapMs, longestStallMs);
        EXPECT_FALSE (progressFell);
        EXPECT_EQ (job->getProgress(), 1.0);
        EXPECT_TRUE (job->getResult().succeeded);
        EXPECT_EQ (job->getResult().message, "Export finished (C3 + C4): " + target.getFullPathName());

        for (const auto& file : onMessageThread.findChildFiles (juce::File::findFiles, false, "*.wav"))
            EXPECT_TRUE (target.getChildFile (file.getFileName()).hasIdenticalContentTo (file)) << file.getFileName();
    }
}

TEST (KickExport, ACancelledExportJobStartsNoFurtherNoteAndSaysSo)
{
    test::TempFolder folder;
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 0.01, rate, 2), rate);
    const auto target = folder.file ("export");

    // Cancelled before the message loop ran: the first clone is never made.
    const auto job = KickExport::startExport (rig.processor, target, true, 1);
    job->cancel();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return job->isDone(); }, exportTimeoutMs).finished);

    EXPECT_FALSE (job->getResult().succeeded);
    // Both notes count as not written, in a message of its own, apart from the one for files that
    // could not be written.
    EXPECT_EQ (job->getResult().message, "Export stopped: 2 file(s) were not written.");
    // Holds as well when the folder was never made, since the search then finds nothing.
    EXPECT_TRUE (target.findChildFiles (juce::File::findFiles, false).isEmpty());
}
} // namespace
