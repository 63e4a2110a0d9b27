/*
 * Kills processes while they write and checks that what is left on disk is whole, by comparing it
 * with versions known to be complete. One test runs the render program over an existing export and
 * kills it at fractions of a measured full run; the other forks a child that saves a preset
 * without pause. Timing decides only where the kill lands, so the checks have to hold for any
 * moment, even one before the first write or after the last.
 */
#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "files/FileReplacement.h"
#include "state/StateDocument.h"
#include "support/TestAudio.h"

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** The files a folder shows (hidden partial files left out), by name, with their bytes. */
std::map<juce::String, juce::MemoryBlock> visibleFiles (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (!file.isHidden())
            files[file.getFileName()] = bytesOf (file);

    return files;
}

/** A preset of one sample at a gain, written for the command line to render. */
juce::File writePreset (const juce::File& file, const juce::File& sample, float gainDb)
{
    ThudcraftAudioProcessor processor;
    EXPECT_TRUE (processor.layer (4).loadSample (sample, processor.getFormatManager()));
    processor.layer (4).params.gainDb = gainDb;
    EXPECT_TRUE (StateDocument::writePresetFile (file, processor.kick(), {}, test::withoutKnobs));
    return file;
}

/** Runs the renderer into a folder; killed after killAfterMs when that is given, else to its end.
    Returns how long it ran. */
double runRenderer (const juce::File& preset, const juce::File& out, int killAfterMs = -1)
{
    juce::ChildProcess renderer;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The final 0 asks for neither output stream, so the renderer can't stall on a pipe that
    // nobody reads.
    EXPECT_TRUE (renderer.start (juce::StringArray{ THUDCRAFT_RENDER_PROGRAM, preset.getFullPathName(), "--notes", "57-68",
                                                    "--out", out.getFullPathName() },
                                 0));

    if (killAfterMs >= 0)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (killAfterMs));
        renderer.kill();
    }

    // Waits after a kill too, so that the process is gone before the caller looks at the folder.
    renderer.waitForProcessToFinish (120000);
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Each file of the folder is the old export or the new one, whole, wherever the kill lands.
TEST (KilledWrites, AnExportKilledAtAnyMomentLeavesOldOrNewFilesNeverAPartOfOne)
{
    test::TempFolder folder;
    const auto sample = test::writeWav (folder.file ("sub.wav"), test::sine (50.0, 0.6, 44100.0, 0.8f), 44100.0);
    // The presets differ only in gain, so the two exports hold different bytes and a visible file
    // can be told to be old or new.
    const auto oldPreset = writePreset (folder.file ("Old.tcpreset"), sample, -12.0f);
    const auto newPreset = writePreset (folder.file ("New.tcpreset"), sample, 0.0f);

    runRenderer (oldPreset, folder.file ("old"));
    // Only this run is timed, as it is the one repeated below. The time includes the program's
    // start, so an early kill may land before any file is touched.
    const auto newSeconds = runRenderer (newPreset, folder.file ("new")) / 1000.0;
    const auto oldFiles = visibleFiles (folder.file ("old"));
    const auto newFiles = visibleFiles (folder.file ("new"));
    // Notes 57 to 68 give one file each: 68 - 57 + 1 = 12.
    ASSERT_EQ (oldFiles.size(), 12u);
    ASSERT_EQ (newFiles.size(), 12u);

    for (const auto fraction : { 0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95 })
    {
        SCOPED_TRACE (fraction);
        const auto out = folder.file ("killed");
        // Each round starts from a complete old export; without the deletion, new files from the
        // previous round would remain in it.
        out.deleteRecursively();
        ASSERT_TRUE (folder.file ("old").copyDirectoryTo (out));

        // If the full run took 2 seconds, the fraction 0.35 kills this one after 700 ms.
        runRenderer (newPreset, out, (int) (fraction * newSeconds * 1000.0));

        const auto files = visibleFiles (out);
        EXPECT_EQ (files.size(), 12u);

        for (const auto& [name, bytes] : files)
        {
            SCOPED_TRACE (name.toStdString());
            // A name that the full new export doesn't have makes at() throw, so a stray visible
            // file fails the test as well.
            EXPECT_TRUE (bytes == newFiles.at (name) || bytes == oldFiles.at (name));
        }

        FileReplacement::removeLeftovers (out, 0);
        // This count includes hidden files, unlike visibleFiles, so a partial file still lying
        // there would make it 13.
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 12) << "the killed run's partial file is cleaned up";
    }
}

// A child process saves two versions of a preset in turn until it is killed.
TEST (KilledWrites, APresetSaveKilledAtAnyMomentLeavesOneVersionWhole)
{
    test::TempFolder folder;
    const auto preset = folder.file ("Kick.tcpreset");
    ThudcraftAudioProcessor processor;
    processor.layer (2).params.gainDb = -3.0f;
    ASSERT_TRUE (StateDocument::writePresetFile (preset, processor.kick(), {}, test::withoutKnobs));
    // What a kill before the first finished save must leave. The file isn't reset between rounds,
    // so later ones may start from either of the child's versions.
    const auto first = bytesOf (preset);
    processor.layer (2).params.gainDb = -9.0f;
    processor.masterFxChain().setSlotType (0, distortionEffect);

    for (const auto killAfterUs : { 200, 1000, 3000, 7000, 15000, 40000 })
    {
        SCOPED_TRACE (killAfterUs);
        const auto child = ::fork();

        if (child == 0)
        {
            // The loop has no exit, so the child can't run on into the parent's checks or the
            // remaining tests; it ends by the signal.
            for (int round = 0;; ++round)
                StateDocument::writePresetFile (preset, processor.kick(), {},
                                                round % 2 == 0 ? test::withoutKnobs : test::layersOnly);
        }

        // Waiting for the killed child both reaps it and makes sure that nothing writes any more
        // when the file is read.
        std::this_thread::sleep_for (std::chrono::microseconds (killAfterUs));
        ::kill (child, SIGKILL);
        ::waitpid (child, nullptr, 0);

        const auto text = preset.loadFileAsString();
        // The parent's processor hasn't changed since the fork, so it can rebuild both texts the
        // child was saving.
        const auto withChain = StateDocument::createDocument (processor.kick(), {}, test::withoutKnobs)->toString();
        const auto withoutChain = StateDocument::createDocument (processor.kick(), {}, test::layersOnly)->toString();
        EXPECT_TRUE (bytesOf (preset) == first || text == withChain || text == withoutChain);
        EXPECT_EQ (visibleFiles (folder.file ({})).size(), 1u);
    }
}
} // namespace
