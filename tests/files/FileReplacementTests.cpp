/*
 * Checks that replacing a file either puts the complete new content in place or leaves what was
 * there unchanged. The tests write byte patterns or audio into a temporary folder, provoke
 * failures with a file size limit or an impossible target, and then compare bytes and folder
 * listings. One test lets several threads write into a folder that does not exist yet. The last
 * one plants leftovers by hand, named with the process ids of an ended and of a running process,
 * and checks which of them the clean-up recognises and deletes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/FileReplacement.h"
#include "library/LibraryTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TestAudio.h"

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    // The load result is ignored: a missing file leaves the block empty, which then shows up as a
    // mismatch in the comparison.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock pattern (size_t size)
{
    juce::MemoryBlock block (size);

    // Gives the bytes 3, 10, 17 and so on, repeating after 256, so content that is shifted or
    // filled with zeros differs from the expected bytes.
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) (i * 7 + 3);

    return block;
}

/** A process id that was in use a moment ago and is not any more. */
int endedProcessId()
{
    const auto child = ::fork();

    // _exit ends the child at once, without running the exit handlers and buffered output it
    // inherited from the test process.
    if (child == 0)
        ::_exit (0);

    ::waitpid (child, nullptr, 0);
    // The id is free only because waitpid has collected the child; until then the ended process
    // would still occupy it.
    return (int) child;
}

// For "Kick.wav" and process 123 this gives ".Kick.wav.123-1a2b3c4d" followed by the extension.
// The part after the id is fixed, so two names differ only through their target or process.
juce::String partialName (const juce::String& target, int pid)
{
    return "." + target + "." + juce::String (pid) + "-1a2b3c4d" + FileReplacement::partialExtension;
}

void age (const juce::File& file, int hours)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (hours));
}

TEST (FileReplacement, ReplacesTheWholeFileKeepsItsPermissionsAndLeavesNothingBeside)
{
    test::TempFolder folder;
    const auto target = folder.file ("Kick.tcpreset");
    // The first version is given mode 0640 so that the second replacement has permissions to carry
    // over that a new file would not usually get.
    ASSERT_TRUE (FileReplacement::replaceWithData (target, pattern (100)));
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);

    // The old 100 bytes are also the first 100 of this content, so the comparison below depends on
    // the full length having arrived.
    const auto content = pattern (300000);
    ASSERT_TRUE (FileReplacement::replaceWithData (target, content));

    EXPECT_TRUE (bytesOf (target) == content);
    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that st_mode holds beside the permissions.
    EXPECT_EQ (info.st_mode & 0777, 0640u);
    EXPECT_EQ (test::folderContent (folder.file ({})), juce::StringArray ("Kick.tcpreset"));

    const auto nested = folder.file ("New/Folder/k.wav");
    EXPECT_TRUE (FileReplacement::replaceWithData (nested, content)) << "the target's folder is created";
    EXPECT_TRUE (bytesOf (nested) == content);
}

TEST (FileReplacement, WritersStartingTogetherInANewFolderAllSucceed)
{
    // Export workers write their notes into a folder none of them has made yet: each one's
    // mkdir may find a folder another has just made.
    constexpr int writers = 8;

    for (int round = 0; round < 20; ++round)
    {
        // A new temporary folder in each round makes the target folders missing again; the race
        // depends on timing, so it is tried 20 times.
        test::TempFolder folder;
        std::atomic<int> ready{ 0 }, written{ 0 };
        std::vector<std::thread> threads;

        // The index w is captured by value because the loop moves on while earlier threads are
        // already running.
        for (int w = 0; w < writers; ++w)
            threads.emplace_back (
                [&, w]
                {
                    ++ready;
                    // Holds the early threads back until all eight have started, so that they
                    // reach the folder creation at nearly the same time.
                    while (ready < writers)
                        std::this_thread::yield();

                    // Each writer has its own file; what they compete for is creating Exports and
                    // Kicks.
                    const auto target = folder.file ("Exports/Kicks/note" + juce::String (w) + ".wav");
                    written += FileReplacement::replaceWithData (target, pattern (1000)) ? 1 : 0;
                });

        for (auto& thread : threads)
            thread.join();

        ASSERT_EQ (written, writers) << "round " << round;
    }
}

TEST (FileReplacement, AFailedReplacementLeavesTheOldFileByteIdenticalAndSaysSo)
{
    test::TempFolder folder;
    const auto target = folder.file ("Kick.wav");
    const auto old = pattern (2000);
    ASSERT_TRUE (FileReplacement::replaceWithData (target, old));
    const auto aFolder = folder.file ("Folder");
    ASSERT_TRUE (aFolder.createDirectory().wasOk());

    struct Case
    {
        const char* name;
        juce::File target;
        // No value means no limit, which is different from 0, where not even the first byte can be
        // written.
        std::optional<rlim_t> diskSpace;
    };

    // Both limits lie below the 65536 bytes written later. The last target is "Kick.wav/k.wav",
    // whose parent is a regular file and so cannot serve as a folder.
    const Case cases[] = {
        { "the disk fills up during the write", target, 4096 },
        { "the disk is full from the first byte", target, 0 },
        { "the target is a folder", aFolder, std::nullopt },
        { "the target's folder is a file", target.getChildFile ("k.wav"), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts as true so that the expected false has to come from the call.
        bool replaced = true;

        {
            // The limit ends with this block, before the results are checked.
            const auto limit = c.diskSpace.has_value() ? std::make_unique<test::FileSizeLimit> (*c.diskSpace) : nullptr;
            replaced = FileReplacement::replaceWithData (c.target, pattern (65536));
        }

        EXPECT_FALSE (replaced);
        // Kick.wav is compared in all four cases, also where another path was the target.
        EXPECT_TRUE (bytesOf (target) == old);
        EXPECT_EQ (test::folderContent (folder.file ({})), juce::StringArray ({ "Folder", "Kick.wav" }))
            << "no partial file left";
        EXPECT_EQ (aFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (FileReplacement, AWavIsWrittenWholeOrNotAtAll)
{
    test::TempFolder folder;
    const auto target = folder.file ("Export.wav");
    // One second of stereo at 44100 Hz and 24 bits takes 44100 * 2 * 3 = 264600 bytes, so a limit
    // of 50000 stops the write partway through the audio.
    const auto audio = test::sine (55.0, 1.0, 44100.0, 0.5f, 2);

    {
        test::FileSizeLimit limit (50000);
        EXPECT_FALSE (FileReplacement::replaceWithWav (target, audio, 44100.0, 24));
    }

    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.file ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ASSERT_TRUE (FileReplacement::replaceWithWav (target, audio, 44100.0, 24));
    const auto written = test::readAudioFile (target);
    EXPECT_EQ (written.samples.getNumSamples(), audio.getNumSamples());
    EXPECT_EQ (written.samples.getNumChannels(), 2);
    EXPECT_EQ (written.bits, 24u);
    const auto bytes = target.loadFileAsString();
    EXPECT_EQ (bytes.indexOf ("RIFF"), 0);
    EXPECT_EQ (bytes.lastIndexOf ("RIFF"), 0) << "one header, then the audio";
}

TEST (FileReplacement, LeftoversOfEndedOrOldReplacementsAreRecognisedAndRemoved)
{
    test::TempFolder folder;
    const auto root = folder.file ("Library");
    const auto ownPid = (int) ::getpid();
    const auto endedPid = endedProcessId();

    struct Case
    {
        const char* path;
        int ageHours;
        bool partial;
        bool removed;
    };

    // These strings are kept as named locals because the cases store only pointers into their
    // text.
    const auto ended = partialName ("Kick.tcpreset", endedPid);
    const auto running = partialName ("Kick.tcpreset", ownPid);
    const auto oldRunning = partialName ("Old.wav", ownPid);
    const auto nestedEnded = "Presets/" + partialName ("Deep.tcpreset", endedPid);
    const auto deepEnded = "Presets/Hard/" + partialName ("Slam.tcpreset", endedPid);
    // A name with an ended process id is removed at any age, while one with a running id has to be
    // old: 0 hours keeps it, 2 hours does not. The "_temp" names carry no process id, so age alone
    // decides.
    const Case cases[] = {
        { ended.toRawUTF8(), 0, true, true },
        { running.toRawUTF8(), 0, true, false },
        { oldRunning.toRawUTF8(), 2, true, true },
        { "Kick_temp1a2b3c4d.tcpreset", 2, true, true },
        { ".Kick_temp00ff00.wav", 0, true, false },
        { "Kick_temp2.wav", 5, false, false },
        { "Kick.tcpreset", 5, false, false },
        { "Kick_template.tcpreset", 5, false, false },
        { ".partial", 5, false, false },
        { nestedEnded.toRawUTF8(), 0, true, true },
        { deepEnded.toRawUTF8(), 0, true, false }, // below the depth asked for
    };

    std::vector<juce::File> files;

    for (const auto& c : cases)
    {
        const auto file = root.getChildFile (c.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("x"));
        // Set after writing, since writing the text would renew the modification time.
        age (file, c.ageHours);
        files.push_back (file);
    }

    // The four are the ended, the old running, the old "_temp" and the nested one; depth 1 reaches
    // Presets but not Presets/Hard.
    EXPECT_EQ (FileReplacement::removeLeftovers (root, 1), 4);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].path);
        // Asked after the removal, so a name must be recognised even when its file is already
        // gone.
        EXPECT_EQ (FileReplacement::isPartialFile (files[i]), cases[i].partial);
        EXPECT_EQ (!files[i].exists(), cases[i].removed);
    }
}
} // namespace
