/*
 * Checks that samples and size-limited files are accepted only when the path leads to a regular
 * file, with links followed. KindsOfPaths builds one folder with a regular file, links, a FIFO, a
 * folder and a socket, and the tests run the checks and the sample listing over it. Opening a FIFO
 * can block without end, so these calls run under a time limit and are given the FIFO's path.
 */
#include <gtest/gtest.h>

#include <limits>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "files/RegularFiles.h"
#include "files/SampleFiles.h"
#include "library/LibraryTestSupport.h"
#include "support/HostileFiles.h"

namespace
{
// The time limit in milliseconds for a single call.
constexpr int returnMs = 2000;

/** A Unix socket bound at the path, kept open for the fixture's lifetime. */
struct BoundSocket
{
    // Initialised before the constructor body runs, which binds it; a failed call leaves -1 here,
    // and the constructor reports that.
    int descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);

    explicit BoundSocket (const juce::File& file)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a short fixed array, so the copy is bounded by its size and a longer path
        // would be cut off.
        file.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));

        // ADD_FAILURE is used because the fatal ASSERT macros return from the function, which a
        // constructor does not allow.
        if (descriptor < 0 || ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            ADD_FAILURE() << "cannot bind a socket at " << file.getFullPathName();
    }

    ~BoundSocket() { ::close (descriptor); }
};

/** A folder holding one of every kind of path, each named like a sample. */
struct KindsOfPaths
{
    // Members are set up in this order and destroyed in reverse. The folder therefore comes first:
    // the files below need it, and the socket is closed before the folder object goes.
    test::TempFolder folder;
    juce::File regular = test::writeSample (folder.file ("regular.wav"));
    juce::File linkToRegular = test::makeLink (folder.file ("link.wav"), regular.getFullPathName());
    juce::File fifo = test::makeFifo (folder.file ("x.wav"));
    juce::File linkToFifo = test::makeLink (folder.file ("fifo-link.wav"), fifo.getFullPathName());
    juce::File linkToZero = test::makeLink (folder.file ("zero.wav"), "/dev/zero");
    juce::File linkToNull = test::makeLink (folder.file ("null.aiff"), "/dev/null");
    // The link points to gone.wav, which is not created.
    juce::File dangling = test::makeLink (folder.file ("dangling.flac"), folder.file ("gone.wav").getFullPathName());
    juce::File directory = folder.file ("folder.wav");
    juce::File socketFile = folder.file ("socket.mp3");
    BoundSocket socket{ socketFile };

    KindsOfPaths() { directory.createDirectory(); }
};

TEST (RegularFiles, OnlyRegularFilesWithLinksFollowedCount)
{
    const KindsOfPaths paths;

    const struct
    {
        const char* name;
        juce::File file;
        bool regular;
    } cases[] = {
        { "regular file", paths.regular, true },
        { "link to a regular file", paths.linkToRegular, true },
        { "FIFO", paths.fifo, false },
        { "link to a FIFO", paths.linkToFifo, false },
        { "link to /dev/zero", paths.linkToZero, false },
        { "link to /dev/null", paths.linkToNull, false },
        { "dangling link", paths.dangling, false },
        { "folder", paths.directory, false },
        { "socket", paths.socketFile, false },
        { "missing path", paths.folder.file ("missing.wav"), false },
        { "empty path", juce::File(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A check that opened the FIFO would block here until released.
        EXPECT_EQ (test::returnsWithin (returnMs, { paths.fifo }, [&] { return RegularFiles::isRegularFile (c.file); }),
                   c.regular);
        // Each path has a sample extension except the empty one, so it is the kind of file that
        // decides, not the name.
        EXPECT_EQ (SampleFiles::isSampleFile (c.file), c.regular);
    }
}

TEST (RegularFiles, WithinSizeComparesTheSizeOfRegularFilesOnly)
{
    const KindsOfPaths paths;
    const auto tenBytes = paths.folder.file ("ten.txt");
    test::writeBytes (tenBytes, "0123456789");
    const auto empty = paths.folder.file ("empty.txt");
    test::writeBytes (empty, "");

    const struct
    {
        const char* name;
        juce::File file;
        // The largest possible limit in the later cases rules out size as the reason for refusal,
        // leaving the kind of path.
        juce::int64 maxBytes;
        bool within;
    } cases[] = {
        { "exactly the limit", tenBytes, 10, true },
        { "one byte over", tenBytes, 9, false },
        { "empty file", empty, 0, true },
        { "negative limit", empty, -1, false },
        { "FIFO", paths.fifo, std::numeric_limits<juce::int64>::max(), false },
        { "link to /dev/zero", paths.linkToZero, std::numeric_limits<juce::int64>::max(), false },
        { "folder", paths.directory, std::numeric_limits<juce::int64>::max(), false },
        { "missing path", paths.folder.file ("missing.txt"), std::numeric_limits<juce::int64>::max(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (
            test::returnsWithin (returnMs, { paths.fifo }, [&] { return RegularFiles::isWithinSize (c.file, c.maxBytes); }),
            c.within);
    }
}

TEST (RegularFiles, SampleListingsOfferOnlyRegularFiles)
{
    const KindsOfPaths paths;

    const auto listed = test::returnsWithin (
        returnMs, { paths.fifo }, [&] { return SampleFiles::findSortedSampleFiles (paths.regular.getParentDirectory()); });

    // The folder also holds a FIFO, a socket, a directory, a dangling link and device links with
    // sample extensions; the link to a regular file is listed under its own name.
    EXPECT_EQ (test::fileNames (listed), juce::StringArray ({ "link.wav", "regular.wav" }));
}
} // namespace
