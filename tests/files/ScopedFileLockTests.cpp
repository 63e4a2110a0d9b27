/*
 * Checks that a file lock keeps two holders apart, within one process and between processes, and
 * that shared list files lose no entry when several processes write them at once. Forked children
 * play the other processes: runInChild starts one, its exit status carries the result, and
 * succeeded collects it, so each child is waited for once. LockHeldByChild adds a pipe, so that a
 * test goes on only after the child has reported on its lock. Two of the list tests run the same
 * steps on different lists through the function table from sharedLists. Waiting is proved by
 * elapsed time, with bounds looser than the nominal times.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "files/LibraryFolder.h"
#include "files/ScopedFileLock.h"
#include "files/SettingsFiles.h"
#include "library/LibraryTestSupport.h"

namespace
{
// Timeout for attempts that are meant to fail. It must stay well below childHoldMs, or the child
// would release the lock before the attempt gives up.
constexpr int shortWaitMs = 100;
constexpr int childHoldMs = 400;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Runs body in a forked child process, which exits with status 0 when body returns true. The
    child leaves through _exit, so nothing of the test process is torn down twice. */
pid_t runInChild (const std::function<bool()>& body)
{
    // A failed fork gives -1, which is passed on as it is and makes succeeded return false.
    const auto pid = ::fork();

    // body has returned before _exit is called, so its own locals, a held lock among them, are
    // already destroyed; only destructors outside it are skipped.
    if (pid == 0)
        ::_exit (body() ? 0 : 1);

    return pid;
}

/** Whether a child ran and exited with status 0. */
bool succeeded (pid_t pid)
{
    int status = 0;
    // The pid > 0 test comes first because waitpid takes -1 to mean any child, so after a failed
    // fork it could collect the status of a different one.
    return pid > 0 && ::waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** A child process holding the lock of a file for childHoldMs; the constructor returns once the
    lock is held. */
class LockHeldByChild
{
public:
    explicit LockHeldByChild (const juce::File& lockedFile)
    {
        int fds[2];
        EXPECT_EQ (::pipe (fds), 0);
        pid = runInChild (
            [&]
            {
                const ScopedFileLock lock (lockedFile);
                const char held = lock.isLocked() ? 1 : 0;
                // Reports before the sleep, so the hold time starts at about the moment the
                // constructor returns in the parent.
                [[maybe_unused]] const auto written = ::write (fds[1], &held, 1);
                juce::Thread::sleep (childHoldMs);
                return lock.isLocked();
            });
        ::close (fds[1]);
        // The parent's write end is closed by now. If the child dies before writing, read meets
        // the end of the pipe and returns 0 instead of blocking.
        char held = 0;
        EXPECT_EQ (::read (fds[0], &held, 1), 1);
        EXPECT_EQ (held, 1) << "the child did not get the lock";
        ::close (fds[0]);
    }

    // Waits for the child to end. The tests declare this object after their folder, so the child
    // has finished before the folder object is destroyed.
    ~LockHeldByChild() { EXPECT_TRUE (succeeded (pid)); }

private:
    pid_t pid = -1;
};

TEST (ScopedFileLock, ASecondHolderWaitsAndGivesUpAfterItsTimeout)
{
    test::TempFolder folder;
    const auto list = folder.file ("list.txt");

    {
        const ScopedFileLock first (list);
        ASSERT_TRUE (first.isLocked());

        const auto start = nowMs();
        // Both locks are in one process, so exclusion must not depend on the holders being
        // different processes.
        const ScopedFileLock second (list, shortWaitMs);
        EXPECT_FALSE (second.isLocked());
        // 90 ms is enough for the 100 ms timeout, which leaves some room for timer differences.
        EXPECT_GE (nowMs() - start, shortWaitMs * 0.9);
    }

    // A timeout of 0 leaves no time to wait, so this succeeds only if the end of the block
    // released the first lock.
    const ScopedFileLock afterRelease (list, 0);
    EXPECT_TRUE (afterRelease.isLocked());
}

TEST (ScopedFileLock, LeavesNoLockFileBehind)
{
    test::TempFolder folder;
    const auto list = folder.file ("list.txt");
    test::writeBytes (list, "entry");

    {
        const ScopedFileLock lock (list);
        ASSERT_TRUE (lock.isLocked());
        EXPECT_TRUE (ScopedFileLock::lockFileFor (list).existsAsFile());
    }

    EXPECT_EQ (test::folderContent (list.getParentDirectory()), juce::StringArray ("list.txt"));
}

TEST (ScopedFileLock, FailsAtOnceWhereNoLockFileCanBeMade)
{
    test::TempFolder folder;
    test::writeBytes (folder.file ("file"), "x");

    // A missing parent folder, a parent that is a file, and an empty path: waiting longer would
    // not help in these cases.
    for (const auto& lockedFile : { folder.file ("missing/list.txt"), folder.file ("file/list.txt"), juce::File() })
    {
        SCOPED_TRACE (lockedFile.getFullPathName());
        const auto start = nowMs();
        const ScopedFileLock lock (lockedFile, 5000);
        EXPECT_FALSE (lock.isLocked());
        // The limit is far below the 5000 ms timeout, so a lock that kept retrying until its
        // timeout would fail here.
        EXPECT_LT (nowMs() - start, 1000.0);
    }
}

TEST (ScopedFileLock, ALockHeldByAnotherProcessIsWaitedFor)
{
    test::TempFolder folder;
    const auto list = folder.file ("list.txt");

    const LockHeldByChild child (list);
    EXPECT_FALSE (ScopedFileLock (list, shortWaitMs).isLocked());

    // The failed attempt used about 100 of the child's 400 ms. Some 300 remain, which is above the
    // limit of 200 and must fit into the default timeout.
    const auto start = nowMs();
    EXPECT_TRUE (ScopedFileLock (list).isLocked());
    EXPECT_GE (nowMs() - start, childHoldMs / 2.0);
}

/** One of the shared lists, as a test sees it. */
struct SharedList
{
    const char* name;
    // The file whose lock guards the list. The random folders ignore library, as their file is in
    // the settings folder.
    std::function<juce::File (const juce::File& library)> file;
    std::function<bool (const juce::File& library, const juce::String& entry)> add;
    std::function<juce::StringArray (const juce::File& library)> read;
};

/** Ticks one more random folder of a layer, the way the folder panel does. */
bool addRandomFolder (int layer, const juce::String& entry)
{
    // The callback gets the stored entries and returns the whole new list, so entries that are
    // already there are carried over.
    return SettingsFiles::editRandomFolders (layer,
                                             [&] (const juce::StringArray& stored)
                                             {
                                                 auto edited = stored;
                                                 edited.addIfNotAlreadyThere (entry);
                                                 return edited;
                                             });
}

// The order counts: the test with many processes picks the first two lists by index. The third
// writes to the settings folder, so a test using it needs a ScopedHome.
std::vector<SharedList> sharedLists()
{
    return {
        { "favourites", [] (const juce::File& library) { return library.getChildFile (LibraryFolder::favoritesFileName); },
          [] (const juce::File& library, const juce::String& entry) { return LibraryFolder::setFavorite (library, entry, true); },
          LibraryFolder::readFavorites },
        { "recent", [] (const juce::File& library) { return library.getChildFile (LibraryFolder::recentFileName); },
          LibraryFolder::addRecent, LibraryFolder::readRecent },
        { "random folders", [] (const juce::File&) { return SettingsFiles::getRandomFoldersFile (1); },
          [] (const juce::File&, const juce::String& entry) { return addRandomFolder (1, entry); },
          [] (const juce::File&) { return SettingsFiles::readRandomFolders (1); } },
    };
}

TEST (SharedLists, AWriteWaitsWhileAnotherProcessHoldsTheList)
{
    for (const auto& list : sharedLists())
    {
        SCOPED_TRACE (list.name);
        test::ScopedHome home;
        test::TempFolder folder;
        const auto library = folder.file ("Library");
        library.createDirectory();
        // Both folders must exist before the child starts, as a lock on a file in a missing folder
        // fails at once.
        home.settingsFolder().createDirectory();

        const LockHeldByChild child (list.file (library));
        const auto start = nowMs();
        EXPECT_TRUE (list.add (library, "/samples/written.wav"));
        EXPECT_GE (nowMs() - start, childHoldMs / 2.0) << "the write did not wait for the lock";
        EXPECT_TRUE (list.read (library).contains ("/samples/written.wav"));
    }
}

TEST (SharedLists, AListLockedLongerThanTheWaitIsLeftAlone)
{
    test::ScopedHome home;
    test::TempFolder folder;
    const auto library = folder.file ("Library");
    library.createDirectory();
    ASSERT_TRUE (LibraryFolder::setFavorite (library, "/samples/kept.wav", true));
    const auto before = test::readBytes (library.getChildFile (LibraryFolder::favoritesFileName));

    // Held by the test itself until its end, so neither of the two writes below can get the lock,
    // whether it adds or removes an entry.
    const ScopedFileLock held (library.getChildFile (LibraryFolder::favoritesFileName));
    ASSERT_TRUE (held.isLocked());

    EXPECT_FALSE (LibraryFolder::setFavorite (library, "/samples/refused.wav", true));
    EXPECT_FALSE (LibraryFolder::setFavorite (library, "/samples/kept.wav", false));
    EXPECT_EQ (test::readBytes (library.getChildFile (LibraryFolder::favoritesFileName)), before);
}

TEST (SharedLists, EntriesAddedByManyProcessesAtOnceAreAllKept)
{
    // Kept in a local because the cases hold references to its elements.
    const auto lists = sharedLists();
    const struct
    {
        const SharedList& list;
        int processes;
        int entriesEach;
    } cases[] = {
        { lists[0], 4, 50 }, { lists[1], 4, 5 }, // the recent list keeps 20 entries: exactly as many as are added
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.list.name);
        test::TempFolder folder;
        const auto library = folder.file ("Library");
        library.createDirectory();

        // Each pair of process and index gives a different entry, so no two writes can merge into
        // one and the final count is exact.
        const auto entry = [] (int process, int i)
        { return "/samples/process " + juce::String (process) + "/kick " + juce::String (i) + ".wav"; };

        std::vector<pid_t> children;
        // All children are started before one is waited for, so their writes can overlap. A child
        // has its own copy of process from the fork on, so the parent's loop does not change it.
        for (int process = 0; process < c.processes; ++process)
            children.push_back (runInChild (
                [&]
                {
                    auto allWritten = true;
                    // add stands before the && so that it still runs after an earlier failure.
                    for (int i = 0; i < c.entriesEach; ++i)
                        allWritten = c.list.add (library, entry (process, i)) && allWritten;
                    return allWritten;
                }));

        for (const auto child : children)
            EXPECT_TRUE (succeeded (child)) << "a child process failed a write";

        const auto kept = c.list.read (library);
        // The count, 4 * 50 = 200 for the favourites, shows lost or doubled entries; the loop
        // below names the missing ones.
        EXPECT_EQ (kept.size(), c.processes * c.entriesEach);
        for (int process = 0; process < c.processes; ++process)
            for (int i = 0; i < c.entriesEach; ++i)
                EXPECT_TRUE (kept.contains (entry (process, i))) << entry (process, i);
        EXPECT_EQ (test::folderContent (library), juce::StringArray (c.list.file (library).getFileName()));
    }
}
TEST (SharedLists, RandomFoldersTickedByManyProcessesAtOnceAreAllKept)
{
    constexpr int processes = 4, ticksEach = 10;
    test::ScopedHome home;
    home.settingsFolder().createDirectory();

    std::vector<pid_t> children;
    for (int process = 0; process < processes; ++process)
        children.push_back (runInChild (
            [process]
            {
                auto allWritten = true;
                for (int i = 0; i < ticksEach; ++i)
                    allWritten = addRandomFolder (3, "Folder " + juce::String (process) + "-" + juce::String (i)) && allWritten;
                return allWritten;
            }));

    for (const auto child : children)
        EXPECT_TRUE (succeeded (child)) << "a child process failed a write";

    const auto kept = SettingsFiles::readRandomFolders (3);
    // 4 * 10 ticks and Basic make 41: the first tick finds no file, starts from the default list
    // and stores Basic along with its own entry.
    EXPECT_EQ (kept.size(), 1 + processes * ticksEach);
    EXPECT_EQ (kept[0], "Basic") << "a missing list starts from Basic";
}
} // namespace
