/*
 * Checks how a library folder is laid out and linked, and how its two path lists, favourites and
 * recent, are stored. The list tests call the add and set functions on a temporary library, read
 * the lists back, and in places compare the raw bytes of the text files. Both lists put the newest
 * entry first and hold a path once, but only the recent list is capped. Without an existing
 * library folder, reads give empty lists and writes are refused.
 */
#include <gtest/gtest.h>

#include "library/LibraryTestSupport.h"
#include "files/LibraryFolder.h"

namespace
{
/** A linked library folder in a temporary folder. */
struct LibraryFixture
{
    // Has to stay above library, whose initialiser already uses it.
    test::TempFolder folder;
    juce::File library = folder.file ("Library");

    LibraryFixture() { library.createDirectory(); }

    [[nodiscard]] juce::File favoritesFile() const { return library.getChildFile (".thudcraft_favorites.txt"); }
    [[nodiscard]] juce::File recentFile() const { return library.getChildFile (".thudcraft_recent.txt"); }
    [[nodiscard]] juce::String sample (const juce::String& name) const { return library.getChildFile (name).getFullPathName(); }
};

TEST (LibraryFolder, LayerFoldersUseTheLibraryNames)
{
    // This folder need not exist, because only path building is tested here.
    const juce::File library ("/music/Library");
    const char* const names[] = { "Transient", "Punch", "TopKick", "CrunchBass", "Sub" };

    for (int layer = 0; layer < LibraryFolder::numLayerFolders; ++layer)
    {
        SCOPED_TRACE (layer);
        EXPECT_EQ (LibraryFolder::layerFolderName (layer), names[layer]);
        EXPECT_EQ (LibraryFolder::getLayerFolder (library, layer), library.getChildFile (names[layer]));
    }

    // An index outside 0 to 4 falls back to the library folder itself.
    for (const auto outside : { -1, 5, 100 })
    {
        SCOPED_TRACE (outside);
        EXPECT_EQ (LibraryFolder::getLayerFolder (library, outside), library);
    }
}

TEST (LibraryFolder, LinkedLibraryOnlyForAnExistingAbsoluteFolder)
{
    LibraryFixture f;
    test::writeBytes (f.folder.file ("file"), "x");

    EXPECT_EQ (LibraryFolder::linkedLibrary (f.library.getFullPathName()), f.library);
    // Layer 2 resolves although its TopKick folder has not been created: only the library folder
    // has to exist.
    EXPECT_EQ (LibraryFolder::getLinkedLayerFolder (LibraryFolder::linkedLibrary (f.library.getFullPathName()), 2),
               f.library.getChildFile ("TopKick"));

    // Refused are an empty path, a missing one, a regular file, and a relative path even though it
    // carries the library's name.
    for (const auto& path : { juce::String(), f.folder.file ("missing").getFullPathName(),
                              f.folder.file ("file").getFullPathName(), juce::String ("Library") })
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (LibraryFolder::linkedLibrary (path), juce::File());
        // An unlinked library gives an empty file for layer 0 rather than a relative path such as
        // "Transient".
        EXPECT_EQ (LibraryFolder::getLinkedLayerFolder (LibraryFolder::linkedLibrary (path), 0), juce::File());
    }
}

TEST (LibraryFolder, LinkingCreatesTheFoldersAndKeepsExistingContent)
{
    LibraryFixture f;
    test::writeBytes (f.library.getChildFile ("Punch/Hard/old.wav"), "old");
    test::writeBytes (f.library.getChildFile ("notes.txt"), "keep");

    ASSERT_TRUE (LibraryFolder::createLibraryFolders (f.library));

    // Five layer folders and Presets stand beside the old notes; Punch was there before and is
    // kept with its content.
    EXPECT_EQ (test::folderContent (f.library),
               juce::StringArray ({ "CrunchBass", "notes.txt", "Presets", "Punch", "Sub", "TopKick", "Transient" }));
    EXPECT_EQ (test::readBytes (f.library.getChildFile ("Punch/Hard/old.wav")), "old");
    EXPECT_EQ (test::readBytes (f.library.getChildFile ("notes.txt")), "keep");
    // The preview folder is not part of the layout that linking creates.
    EXPECT_FALSE (f.library.getChildFile ("Presets/.previews").exists());

    // Linking a folder that does not exist yet creates it with its layout.
    const auto fresh = f.folder.file ("new/Library");
    ASSERT_TRUE (LibraryFolder::createLibraryFolders (fresh));
    // Five layer folders and Presets, this time without any earlier content.
    EXPECT_EQ (test::folderContent (fresh).size(), 6);

    EXPECT_FALSE (LibraryFolder::createLibraryFolders (juce::File()));
}

TEST (LibraryFolder, RecentKeepsOneEntryPerPathMostRecentFirst)
{
    LibraryFixture f;

    ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("a.wav")));
    ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("b.wav")));
    ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("a.wav")));
    ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("A.wav")));

    // The list grows as a, then b a, then a b because the repeated path moves to the front, and
    // finally A a b because paths differing in case are separate entries.
    const juce::StringArray expected{ f.sample ("A.wav"), f.sample ("a.wav"), f.sample ("b.wav") };
    EXPECT_EQ (LibraryFolder::readRecent (f.library), expected);
    // Compares the raw file too: CR LF stands between entries and not after the last one.
    EXPECT_EQ (test::readBytes (f.recentFile()), expected.joinIntoString ("\r\n"));
}

TEST (LibraryFolder, RecentIsCappedAtTwentyEntries)
{
    LibraryFixture f;
    // One more than the cap, so exactly the oldest entry, kick0, has to drop out.
    constexpr int added = 21;

    for (int i = 0; i < added; ++i)
        ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("kick" + juce::String (i) + ".wav")));

    const auto recent = LibraryFolder::readRecent (f.library);
    ASSERT_EQ (recent.size(), LibraryFolder::maxRecentEntries);
    EXPECT_EQ (recent[0], f.sample ("kick20.wav"));
    EXPECT_EQ (recent[19], f.sample ("kick1.wav"));
    EXPECT_FALSE (recent.contains (f.sample ("kick0.wav")));

    // Re-adding an entry already in a full list keeps twenty and loses none of the others.
    ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("kick5.wav")));
    // The old position of kick5 must be given up before the cap is applied. Otherwise the list
    // would briefly hold 21 entries and lose kick1, the last one.
    const auto reordered = LibraryFolder::readRecent (f.library);
    EXPECT_EQ (reordered.size(), LibraryFolder::maxRecentEntries);
    EXPECT_EQ (reordered[0], f.sample ("kick5.wav"));
    EXPECT_TRUE (reordered.contains (f.sample ("kick1.wav")));
}

TEST (LibraryFolder, FavoritesToggleNewestFirstWithoutLimit)
{
    LibraryFixture f;
    // Well above the cap of the recent list, to show that favourites do not share it.
    constexpr int many = 30;

    for (int i = 0; i < many; ++i)
        ASSERT_TRUE (LibraryFolder::setFavorite (f.library, f.sample ("kick" + juce::String (i) + ".wav"), true));

    auto favorites = LibraryFolder::readFavorites (f.library);
    ASSERT_EQ (favorites.size(), many);
    EXPECT_EQ (favorites[0], f.sample ("kick29.wav"));

    // Starring twice keeps one entry; an entry differing in case is another entry.
    ASSERT_TRUE (LibraryFolder::setFavorite (f.library, f.sample ("kick3.wav"), true));
    ASSERT_TRUE (LibraryFolder::setFavorite (f.library, f.sample ("KICK3.wav"), true));
    favorites = LibraryFolder::readFavorites (f.library);
    // The 30 entries plus KICK3; starring kick3 again added nothing.
    EXPECT_EQ (favorites.size(), many + 1);
    EXPECT_EQ (favorites[0], f.sample ("KICK3.wav"));
    // Starring again also moves the entry: kick3 went to the front and was then pushed to second
    // place by KICK3.
    EXPECT_EQ (favorites[1], f.sample ("kick3.wav"));

    ASSERT_TRUE (LibraryFolder::setFavorite (f.library, f.sample ("kick3.wav"), false));
    favorites = LibraryFolder::readFavorites (f.library);
    EXPECT_FALSE (favorites.contains (f.sample ("kick3.wav")));
    EXPECT_TRUE (favorites.contains (f.sample ("KICK3.wav")));
    // The stored file is checked as well, so the removal is not just a matter of what the reader
    // returns.
    EXPECT_FALSE (test::readBytes (f.favoritesFile()).contains (f.sample ("kick3.wav")));
}

TEST (LibraryFolder, ListsAreReadAsLinesWithoutBlanksAndUnchecked)
{
    LibraryFixture f;
    // Mixes CR LF, a lone LF and a lone CR with an empty line and one of spaces. The paths do not
    // exist, which must not keep them from being listed.
    test::writeBytes (f.favoritesFile(), "/gone/a.wav\r\n\r\n  \n/gone/b.wav\r/gone/c.wav\r\n");

    EXPECT_EQ (LibraryFolder::readFavorites (f.library), juce::StringArray ({ "/gone/a.wav", "/gone/b.wav", "/gone/c.wav" }));
    // The recent list has its own file, so it stays empty here.
    EXPECT_EQ (LibraryFolder::readRecent (f.library), juce::StringArray());

    // Rewriting keeps the other entries, with CR LF between lines and none after the last.
    ASSERT_TRUE (LibraryFolder::setFavorite (f.library, "/gone/b.wav", false));
    EXPECT_EQ (test::readBytes (f.favoritesFile()), "/gone/a.wav\r\n/gone/c.wav");
}

TEST (LibraryFolder, NoLibraryMeansNoListsReadOrWritten)
{
    test::TempFolder folder;
    const auto missing = folder.file ("missing");

    // An empty file and a folder that does not exist must behave alike.
    for (const auto& library : { juce::File(), missing })
    {
        SCOPED_TRACE (library.getFullPathName());
        EXPECT_FALSE (LibraryFolder::setFavorite (library, "/x/a.wav", true));
        EXPECT_FALSE (LibraryFolder::addRecent (library, "/x/a.wav"));
        EXPECT_EQ (LibraryFolder::readFavorites (library), juce::StringArray());
        EXPECT_EQ (LibraryFolder::readRecent (library), juce::StringArray());
    }

    // The refused writes must not have created the library folder as a side effect.
    EXPECT_FALSE (missing.exists());
}

TEST (LibraryFolder, EntriesThatWouldBreakTheListAreRefused)
{
    LibraryFixture f;
    ASSERT_TRUE (LibraryFolder::addRecent (f.library, f.sample ("a.wav")));

    // The format has one path per line, so "b\r\nc.wav" would come back as two entries, and a
    // blank entry would vanish on reading.
    for (const auto& bad : { juce::String(), juce::String ("  "), f.sample ("b\r\nc.wav"), f.sample ("b\nc.wav") })
    {
        SCOPED_TRACE (bad.toStdString());
        EXPECT_FALSE (LibraryFolder::addRecent (f.library, bad));
        EXPECT_FALSE (LibraryFolder::setFavorite (f.library, bad, true));
    }

    EXPECT_EQ (LibraryFolder::readRecent (f.library), juce::StringArray (f.sample ("a.wav")));
    // No favourite was accepted, so not even an empty list file may appear.
    EXPECT_FALSE (f.favoritesFile().exists());
}
} // namespace
