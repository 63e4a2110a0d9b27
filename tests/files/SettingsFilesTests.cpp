/*
 * These tests pin down how the small text files in the settings folder are named, written and read
 * back: library path, window scale, splash flag, and per layer a user library and a list of random
 * folders. Each test first makes a ScopedHome, whose settings folder is the one SettingsFiles then
 * uses, so no test relies on files another one left. Files are filled either through the write
 * functions or as raw bytes, and checked both as bytes on disk and as the value read. Readers turn
 * unusable content into a default and leave the file alone, while writers report success as a
 * bool.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "library/LibraryTestSupport.h"
#include "engine/ThudcraftAudioProcessor.h"
#include "files/LibraryFolder.h"
#include "files/SettingsFiles.h"
#include "library/KickSession.h"

namespace
{
// Bounds each per-layer loop below and sizes the table of expected names, so a change in the
// number of layer folders reaches all of them.
constexpr int numLayers = LibraryFolder::numLayerFolders;

/** The library path a new session (the plug-in's) takes from the settings file. */
juce::String librarySessionReads()
{
    // The processor is a local declared ahead of the session, so it is still alive while the
    // session is made from it and asked for its path.
    ThudcraftAudioProcessor processor;
    return KickSession::fromSettings (processor)->getLibraryPath();
}

TEST (SettingsFiles, SettingsFolderIsThudcraftInTheApplicationDataFolder)
{
    test::ScopedHome home;

    EXPECT_EQ (SettingsFiles::getSettingsFolder(), home.settingsFolder());
    EXPECT_EQ (SettingsFiles::getLibraryPathFile(), home.settingsFolder().getChildFile ("library_path.txt"));

    // The position in this table is the layer number: 1 is Punch and 2 is TopKick, which later
    // tests rely on when they spell out file names. With more layers than names the remaining
    // pointers would be null; with fewer the array would not compile.
    const char* const expectedNames[numLayers] = { "Transient", "Punch", "TopKick", "CrunchBass", "Sub" };

    for (int layer = 0; layer < numLayers; ++layer)
    {
        SCOPED_TRACE (layer);
        const juce::String name (expectedNames[layer]);
        EXPECT_EQ (SettingsFiles::getUserLibraryFile (layer).getFileName(), "user_library_" + name + ".txt");
        EXPECT_EQ (SettingsFiles::getRandomFoldersFile (layer).getFileName(), "random_folders_" + name + ".txt");
        EXPECT_EQ (SettingsFiles::getRandomFoldersFile (layer).getParentDirectory(), home.settingsFolder());
    }

    // A layer number outside 0..4 uses its decimal number.
    EXPECT_EQ (SettingsFiles::getUserLibraryFile (7).getFileName(), "user_library_7.txt");
}

// The check that the settings folder does not exist comes after the direct reads on purpose: it
// shows that none of them created it.
TEST (SettingsFiles, FirstStartGivesEveryDefaultAndCreatesNothing)
{
    test::ScopedHome home;

    EXPECT_EQ (SettingsFiles::readLibraryPath(), juce::String());
    EXPECT_EQ (SettingsFiles::readUiScale(), 1.0f);
    EXPECT_FALSE (SettingsFiles::isSplashShown());

    for (int layer = 0; layer < numLayers; ++layer)
    {
        SCOPED_TRACE (layer);
        EXPECT_EQ (SettingsFiles::readUserLibrary (layer), juce::String());
        // A missing file means the one entry "Basic". That differs from an empty file, which reads
        // as an empty list in RandomFoldersReadTable.
        EXPECT_EQ (SettingsFiles::readRandomFolders (layer), juce::StringArray ("Basic"));
    }

    EXPECT_FALSE (home.settingsFolder().exists());
    EXPECT_EQ (librarySessionReads(), juce::String());
}

TEST (SettingsFiles, LibraryPathIsWrittenAsTheWholeFileAndReadBack)
{
    test::ScopedHome home;
    test::TempFolder folder;
    const auto library = folder.file ("My Library");
    // The folder has to exist, because a stored path that names no existing folder reads back as
    // an empty string.
    library.createDirectory();

    ASSERT_TRUE (SettingsFiles::writeLibraryPath (library.getFullPathName()));

    EXPECT_EQ (test::readBytes (SettingsFiles::getLibraryPathFile()), library.getFullPathName());
    EXPECT_EQ (SettingsFiles::readLibraryPath(), library.getFullPathName());
    EXPECT_EQ (librarySessionReads(), library.getFullPathName());
}

TEST (SettingsFiles, LibraryPathFileContentTable)
{
    test::ScopedHome home;
    test::TempFolder folder;
    const auto library = folder.file ("lib");
    library.createDirectory();
    const auto path = library.getFullPathName();
    // Gives the "a file, not a folder" case a path that does exist, so it is refused for being a
    // file and not for being missing.
    test::writeBytes (folder.file ("a file"), "x");

    struct Case
    {
        const char* what;
        juce::String content;
        juce::String expected;
    };

    // Blanks and line ends around the path are dropped, blanks inside the content are not a
    // separator. "lib" is refused although a folder of that name exists in the temporary folder,
    // since only a full path counts. With two lines nothing is taken, even though each line alone
    // would be valid.
    const Case cases[] = {
        { "plain path", path, path },
        { "blanks around", "  \t" + path + "  ", path },
        { "trailing CR LF", path + "\r\n", path },
        { "trailing LF and blank lines", "\n" + path + "\n\n", path },
        { "empty file", "", "" },
        { "only blanks", " \r\n ", "" },
        { "missing folder", folder.file ("gone").getFullPathName(), "" },
        { "a file, not a folder", folder.file ("a file").getFullPathName(), "" },
        { "relative path", "lib", "" },
        { "two lines", path + "\r\n" + path, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::writeBytes (SettingsFiles::getLibraryPathFile(), c.content);
        EXPECT_EQ (SettingsFiles::readLibraryPath(), c.expected);
        // Reading never rewrites the file.
        EXPECT_EQ (test::readBytes (SettingsFiles::getLibraryPathFile()), c.content);
    }
}

// A stored path can go stale while the settings file stays as it was. The reader then reports no
// library, and only a new write changes the stored text.
TEST (SettingsFiles, MovedLibraryReadsAsUnlinkedUntilRelinked)
{
    test::ScopedHome home;
    test::TempFolder folder;
    const auto original = folder.file ("Library");
    const auto moved = folder.file ("Moved Library");

    ASSERT_TRUE (LibraryFolder::createLibraryFolders (original));
    ASSERT_TRUE (SettingsFiles::writeLibraryPath (original.getFullPathName()));
    const auto sample = test::writeSample (LibraryFolder::getLayerFolder (original, 1).getChildFile ("kick.wav"));
    ASSERT_TRUE (LibraryFolder::addRecent (original, sample.getFullPathName()));
    ASSERT_EQ (SettingsFiles::readLibraryPath(), original.getFullPathName());

    // From here on the stored path names a folder that is gone, though the library's content lives
    // on under the new name.
    ASSERT_TRUE (original.moveFileTo (moved));

    EXPECT_EQ (SettingsFiles::readLibraryPath(), juce::String());
    EXPECT_EQ (librarySessionReads(), juce::String());
    // The stale path is still on disk: reading it as empty does not erase it.
    EXPECT_EQ (test::readBytes (SettingsFiles::getLibraryPathFile()), original.getFullPathName());

    // Relinking: the folders are made (existing content stays) and the new path is stored.
    ASSERT_TRUE (LibraryFolder::createLibraryFolders (moved));
    ASSERT_TRUE (SettingsFiles::writeLibraryPath (moved.getFullPathName()));

    EXPECT_EQ (SettingsFiles::readLibraryPath(), moved.getFullPathName());
    EXPECT_EQ (librarySessionReads(), moved.getFullPathName());
    EXPECT_TRUE (LibraryFolder::getLayerFolder (moved, 1).getChildFile ("kick.wav").existsAsFile());
    // The recent entry was added under the old folder and is found through the new one, so the
    // list moves with the library.
    EXPECT_EQ (LibraryFolder::readRecent (moved).size(), 1);
}

TEST (SettingsFiles, UiScaleReadTable)
{
    test::ScopedHome home;
    const auto file = home.settingsFolder().getChildFile ("ui_scale.txt");

    struct Case
    {
        const char* content;
        float expected;
    };

    // Only values the window can use are taken; anything else is the default 1.0.
    const Case cases[] = {
        { "0.7500", 0.75f }, { "1.0000", 1.0f }, { " 0.75\r\n", 0.75f }, { "2", 2.0f },    { "4.0000", 4.0f },
        { "abc", 1.0f },     { "0", 1.0f },      { "0.0000", 1.0f },     { "-0.5", 1.0f }, { "", 1.0f },
        { "inf", 1.0f },     { "nan", 1.0f },    { "1e30", 1.0f },       { "4.5", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        test::writeBytes (file, c.content);
        // Exact comparison is fine here: 0.75, 1, 2 and 4 have exact float values. The table fixes
        // 4.0 as still accepted and 4.5 as too large, and zero and negative scales as refused.
        EXPECT_EQ (SettingsFiles::readUiScale(), c.expected);
    }
}

TEST (SettingsFiles, UiScaleIsWrittenWithFourDecimals)
{
    test::ScopedHome home;
    const auto file = home.settingsFolder().getChildFile ("ui_scale.txt");

    ASSERT_TRUE (SettingsFiles::writeUiScale (1.0f));
    EXPECT_EQ (test::readBytes (file), "1.0000");

    // A scale a resize left, in the same format: older versions read it as it is.
    ASSERT_TRUE (SettingsFiles::writeUiScale (989.0f / 1200.0f));
    EXPECT_EQ (test::readBytes (file), "0.8242");
    // Four decimals lose a little: 989 / 1200 is 0.824166..., stored as 0.8242, and that rounded
    // value is what comes back. Times 1200 it gives 989.04, which still rounds to 989.
    EXPECT_EQ (SettingsFiles::readUiScale(), 0.8242f);

    ASSERT_TRUE (SettingsFiles::writeUiScale (0.75f));
    EXPECT_EQ (test::readBytes (file), "0.7500");
    EXPECT_EQ (SettingsFiles::readUiScale(), 0.75f);

    // The writer refuses what the reader would not accept, and does so without touching the file,
    // which keeps the 0.7500 from the last good write. NaN needs its own case because it compares
    // false with every bound.
    for (const auto bad : { 0.0f, -1.0f, 5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        EXPECT_FALSE (SettingsFiles::writeUiScale (bad));
        EXPECT_EQ (test::readBytes (file), "0.7500");
    }
}

TEST (SettingsFiles, SplashFlagCountsOnlyAsAFile)
{
    test::ScopedHome home;
    const auto flag = home.settingsFolder().getChildFile ("splash_shown.flag");

    // A folder with the flag's name exists but is not a file, so a plain check for existence would
    // wrongly count it.
    ASSERT_TRUE (flag.createDirectory().wasOk());
    EXPECT_FALSE (SettingsFiles::isSplashShown());
    // Clears the name so that the flag can be written as a file.
    ASSERT_TRUE (flag.deleteRecursively());

    ASSERT_TRUE (SettingsFiles::markSplashShown());
    EXPECT_TRUE (SettingsFiles::isSplashShown());
    EXPECT_EQ (test::readBytes (flag), "1");
}

TEST (SettingsFiles, UserLibraryPerLayer)
{
    test::ScopedHome home;
    test::TempFolder folder;
    const auto user = folder.file ("User Kicks");
    user.createDirectory();

    ASSERT_TRUE (SettingsFiles::writeUserLibrary (2, user.getFullPathName()));

    EXPECT_EQ (test::readBytes (home.settingsFolder().getChildFile ("user_library_TopKick.txt")), user.getFullPathName());

    for (int layer = 0; layer < numLayers; ++layer)
    {
        SCOPED_TRACE (layer);
        // Only layer 2 was written, so the other layers must stay empty; a file shared between
        // layers would show up here.
        EXPECT_EQ (SettingsFiles::readUserLibrary (layer), layer == 2 ? user.getFullPathName() : juce::String());
    }

    test::writeBytes (SettingsFiles::getUserLibraryFile (2), " " + user.getFullPathName() + "\r\n");
    EXPECT_EQ (SettingsFiles::readUserLibrary (2), user.getFullPathName());

    // As with the library path, a folder that has gone reads as empty while the settings file
    // naming it stays.
    ASSERT_TRUE (user.deleteRecursively());
    EXPECT_EQ (SettingsFiles::readUserLibrary (2), juce::String());
    EXPECT_TRUE (SettingsFiles::getUserLibraryFile (2).existsAsFile());
}

TEST (SettingsFiles, RandomFoldersReadTable)
{
    test::ScopedHome home;

    struct Case
    {
        const char* what;
        const char* content;
        juce::StringArray expected;
    };

    // CR LF, LF and a lone CR each end a line. Lines of blanks only are dropped, but kept entries
    // are not trimmed: the third case has the lines "", " Hard ", a tab, "Basic" and "", and
    // yields " Hard " and "Basic".
    const Case cases[] = {
        { "CR LF", "Basic\r\n(USER)\r\nHard", { "Basic", "(USER)", "Hard" } },
        { "LF and lone CR", "Hard\nSoft\rBasic", { "Hard", "Soft", "Basic" } },
        { "blank lines dropped, entries untrimmed", "\r\n Hard \r\n\t\r\nBasic\r\n", { " Hard ", "Basic" } },
        { "only blank lines", "\r\n  \r\n\t\n", {} },
        { "empty file", "", {} },
        { "duplicates kept", "Basic\r\nBasic", { "Basic", "Basic" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::writeBytes (SettingsFiles::getRandomFoldersFile (3), c.content);
        EXPECT_EQ (SettingsFiles::readRandomFolders (3), c.expected) << test::joined (SettingsFiles::readRandomFolders (3));
        // Layer 4's file is never written, so it keeps giving the default whatever layer 3 holds.
        EXPECT_EQ (SettingsFiles::readRandomFolders (4), juce::StringArray ("Basic"));
    }
}

TEST (SettingsFiles, RandomFoldersAreWrittenOneALineWithCrLf)
{
    test::ScopedHome home;
    const auto file = home.settingsFolder().getChildFile ("random_folders_Punch.txt");
    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // "\x9fe" would be read as one value too large for a char.
    const juce::String umlauts (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f"
                                                        "e"));
    const juce::StringArray entries{ "Basic", "(USER)", "10 Hard", umlauts };

    ASSERT_TRUE (SettingsFiles::writeRandomFolders (1, entries));
    // CR LF stands between entries only, with none after the last.
    const auto expected = "Basic\r\n(USER)\r\n10 Hard\r\n" + umlauts;
    EXPECT_EQ (test::readBytes (file), expected);
    EXPECT_EQ (file.getSize(), (juce::int64) expected.getNumBytesAsUTF8()); // UTF-8, no byte-order mark
    EXPECT_EQ (SettingsFiles::readRandomFolders (1), entries);

    // An entry holding a line end would read back as two entries: nothing is written.
    EXPECT_FALSE (SettingsFiles::writeRandomFolders (1, { "Basic", "Hard\nSoft" }));
    EXPECT_EQ (SettingsFiles::readRandomFolders (1), entries);

    // Choosing no folders is stored as an empty file and not by deleting it, since a missing file
    // would read back as "Basic".
    ASSERT_TRUE (SettingsFiles::writeRandomFolders (1, {}));
    EXPECT_EQ (file.getSize(), 0);
    EXPECT_EQ (SettingsFiles::readRandomFolders (1), juce::StringArray());
}

TEST (SettingsFiles, WritesReplaceTheWholeFileAndLeaveNoTemporaryFile)
{
    test::ScopedHome home;

    ASSERT_TRUE (SettingsFiles::writeLibraryPath ("/a/rather/long/path/that/is/replaced"));
    // The second path is shorter than the first, so an overwrite without truncation would leave
    // the end of the old text behind. Neither path exists: writing does not require the folder to
    // be there.
    ASSERT_TRUE (SettingsFiles::writeLibraryPath ("/short"));
    EXPECT_EQ (test::readBytes (SettingsFiles::getLibraryPathFile()), "/short");
    EXPECT_EQ (test::folderContent (home.settingsFolder()), juce::StringArray ("library_path.txt"));
}

TEST (SettingsFiles, FailedWritesReportFailureAndKeepTheOldFile)
{
    test::ScopedHome home;

    // A file where the settings folder should be: no folder can be made, nothing can be written.
    test::writeBytes (home.settingsFolder(), "in the way");

    EXPECT_FALSE (SettingsFiles::writeLibraryPath ("/lib"));
    EXPECT_FALSE (SettingsFiles::markSplashShown());
    EXPECT_FALSE (SettingsFiles::writeUiScale (0.75f));
    EXPECT_FALSE (SettingsFiles::writeUserLibrary (0, "/user"));
    EXPECT_FALSE (SettingsFiles::writeRandomFolders (0, { "Basic" }));
    EXPECT_EQ (test::readBytes (home.settingsFolder()), "in the way");
    EXPECT_EQ (SettingsFiles::readLibraryPath(), juce::String());

    // A folder where the target file should be is never replaced.
    ASSERT_TRUE (home.settingsFolder().deleteFile());
    // Also creates the settings folder again as the parent, which is possible only once the file
    // in its place has been deleted.
    ASSERT_TRUE (SettingsFiles::getLibraryPathFile().createDirectory().wasOk());
    EXPECT_FALSE (SettingsFiles::writeLibraryPath ("/lib"));
    EXPECT_TRUE (SettingsFiles::getLibraryPathFile().isDirectory());
}
} // namespace
