/*
 * Checks how sample files are filtered, sorted and grouped into categories, and how a layer steps
 * from its loaded sample to a neighbour in the same folder. The category tests build a real folder
 * tree, pass the layer folder, user folder, favourites and recent entries to buildCategories, then
 * query names, ids and listings. listCategory looks at the disk when it is called, so a listing
 * can shrink after the build. The stepping tests write decodable samples, load one into a layer of
 * a processor, call stepSample and read the layer's file back.
 */
#include <gtest/gtest.h>

#include "library/LibraryTestSupport.h"
#include "files/SampleCategories.h"
#include "files/SampleFiles.h"
#include "library/SampleStepping.h"

namespace
{
/** Creates small files with the given names in a folder, in the given order. */
void touch (const juce::File& folder, const juce::StringArray& names)
{
    // A name may hold slashes: "A/deep/nested.wav" also creates the folders on its way. The single
    // byte "x" is enough because the listings go by name, but such a file can't be loaded as
    // audio.
    for (const auto& name : names)
        test::writeBytes (folder.getChildFile (name), "x");
}

// The paths under "/x" are built without creating files, so the order has to come from the names
// alone. sortNaturally reorders the array in place.
juce::StringArray sortedNames (const juce::StringArray& names)
{
    juce::Array<juce::File> files;

    for (const auto& name : names)
        files.add (juce::File ("/x").getChildFile (name));

    SampleFiles::sortNaturally (files);
    return test::fileNames (files);
}

TEST (SampleFiles, NaturalOrderTable)
{
    struct Case
    {
        juce::StringArray input, expected;
    };

    // Digit runs compare by value and letters ignore case, so "Kick 2" comes before "kick 10"
    // although the character "1" sorts before "2".
    const Case cases[] = {
        { { "kick 10", "Kick 2" }, { "Kick 2", "kick 10" } },
        { { "kick10.wav", "Kick2.wav", "kick1.WAV" }, { "kick1.WAV", "Kick2.wav", "kick10.wav" } },
        { { "10 Hard", "2 Soft", "Acoustic" }, { "2 Soft", "10 Hard", "Acoustic" } },
        { { "b.wav", "A.wav", "c.wav" }, { "A.wav", "b.wav", "c.wav" } },
        { { "Kick_1.wav", "Kick1.wav" }, { "Kick_1.wav", "Kick1.wav" } }, // a letter or digit sorts after "_"
        { { "Sub 100", "Sub 20", "Sub 3" }, { "Sub 3", "Sub 20", "Sub 100" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (test::joined (c.input));
        EXPECT_EQ (sortedNames (c.input), c.expected) << test::joined (sortedNames (c.input));

        // The reversed input must give the same order. This matters for rows such as "Kick_1.wav",
        // "Kick1.wav", which are already sorted and would pass even if the sort did nothing.
        juce::StringArray reversed;
        for (int i = c.input.size(); --i >= 0;)
            reversed.add (c.input[i]);
        EXPECT_EQ (sortedNames (reversed), c.expected);
    }
}

TEST (SampleFiles, SampleFileNamesTable)
{
    struct Case
    {
        const char* name;
        bool isSample;
    };

    // The last extension decides, in any case: "kick.wav.txt" is refused and "kick.Mp3" accepted.
    // A leading dot doesn't exclude a file, "wav" without a dot has no extension, and "aif" is
    // refused although "aiff" is accepted.
    const Case cases[] = {
        { "kick.wav", true },  { "kick.WAV", true },    { "kick.aiff", true },      { "kick.flac", true },
        { "kick.Mp3", true },  { ".hidden.wav", true }, { "kick.aif", false },      { "kick.wav.txt", false },
        { "kick.ogg", false }, { "wav", false },        { "kick.tcpreset", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SampleFiles::isSampleFileName (c.name), c.isSample);
    }
}

TEST (SampleFiles, ListingsTakeOnlyDirectSampleFilesAndFolders)
{
    test::TempFolder folder;
    const auto root = folder.file ("root");
    // "B/deep.wav" creates the sub folder B, whose file must stay out of the listing of root.
    touch (root, { "kick10.wav", "Kick2.wav", "kick1.WAV", "readme.txt", "B/deep.wav" });
    // A folder with a sample's extension must be listed as a folder and not as a sample. It also
    // sorts before "B", which a case-sensitive order would put first.
    root.getChildFile ("a folder.wav").createDirectory();

    EXPECT_EQ (test::fileNames (SampleFiles::findSortedSampleFiles (root)),
               juce::StringArray ({ "kick1.WAV", "Kick2.wav", "kick10.wav" }));
    EXPECT_EQ (test::fileNames (SampleFiles::findSubFolders (root)), juce::StringArray ({ "a folder.wav", "B" }));
    // A folder that doesn't exist and an empty File both give an empty list.
    EXPECT_TRUE (SampleFiles::findSampleFiles (folder.file ("missing")).isEmpty());
    EXPECT_TRUE (SampleFiles::findSubFolders (juce::File()).isEmpty());
}

/** A layer folder with categories, a user folder and favourite and recent entries. */
struct CategoryFixture
{
    // Must stay the first member: the two folders below are initialised from it, and members are
    // initialised in order of declaration.
    test::TempFolder folder;
    juce::File layerFolder = folder.file ("Library/Punch");
    juce::File userFolder = folder.file ("User");

    CategoryFixture()
    {
        // "A/deep" lies two levels down, so it gets no category of its own and its file is missing
        // from the listing of "A". It can still be reached as a favourite.
        touch (layerFolder, { "b.wav", "a.wav", "notes.txt", "A/deep/nested.wav", "A/x.wav", "10 Hard/h.wav", "2 Soft/s.wav" });
        // An empty folder still gets a category. Its name starts like "A", so the shorter name has
        // to sort first.
        layerFolder.getChildFile ("Acoustic").createDirectory();
        touch (userFolder, { "u2.wav", "u10.wav" });
    }

    // Builds an absolute path without needing the file to exist, so tests can also make entries
    // for missing files.
    [[nodiscard]] juce::String path (const juce::String& relative) const
    {
        return layerFolder.getChildFile (relative).getFullPathName();
    }
};

TEST (SampleCategories, SubFoldersInNaturalOrderWithConsecutiveIds)
{
    CategoryFixture f;
    SampleCategories categories;
    // With no user folder and no entries, just Basic and the direct sub folders appear. Ids count
    // from 1 in display order, so the folder of id n is at index n - 1: id 3 is at index 2, "10
    // Hard".
    categories.buildCategories (f.layerFolder, {}, {}, {});

    EXPECT_EQ (categories.getNames(), juce::StringArray ({ "Basic", "2 Soft", "10 Hard", "A", "Acoustic" }));
    EXPECT_EQ (categories.getIds(), juce::Array<int> ({ 1, 2, 3, 4, 5 }));
    ASSERT_EQ (categories.getFolders().size(), 5);
    EXPECT_EQ (categories.getFolders()[0], f.layerFolder);
    EXPECT_EQ (categories.getFolders()[2], f.layerFolder.getChildFile ("10 Hard")); // id 3
    EXPECT_EQ (categories.getCurrentId(), SampleCategories::basicId);
}

TEST (SampleCategories, SpecialCategoriesFollowInFixedOrder)
{
    CategoryFixture f;
    SampleCategories categories;
    categories.buildCategories (f.layerFolder, f.userFolder, { f.path ("a.wav") }, { f.path ("b.wav") });

    EXPECT_EQ (categories.getNames(),
               juce::StringArray ({ "Basic", "2 Soft", "10 Hard", "A", "Acoustic", "(USER)", "Favourites", "Recent" }));
    // The special ids stand apart from the consecutive folder ids and are not in numeric order, so
    // sorting by id would change the display order.
    EXPECT_EQ (categories.getIds(), juce::Array<int> ({ 1, 2, 3, 4, 5, 9003, 9001, 9002 }));
    // The special categories add nothing to getFolders, so their ids can't be turned into an index
    // the way folder ids can.
    EXPECT_EQ (categories.getFolders().size(), 5);
}

TEST (SampleCategories, EntriesOutsideTheLayerFolderShowNoCategory)
{
    CategoryFixture f;
    const auto otherLayer = f.folder.file ("Library/Sub/a.wav").getFullPathName();
    // The entries are a path in a neighbouring layer folder, an existing file in the user folder,
    // a relative path and an empty string. None lies inside the layer folder as an absolute path,
    // so neither list gets a category.
    const juce::StringArray outside{ otherLayer, f.userFolder.getChildFile ("u2.wav").getFullPathName(), "Punch/a.wav", "" };

    SampleCategories categories;
    categories.buildCategories (f.layerFolder, {}, outside, outside);

    EXPECT_FALSE (categories.getIds().contains (SampleCategories::favoritesId));
    EXPECT_FALSE (categories.getIds().contains (SampleCategories::recentId));
    EXPECT_FALSE (categories.getIds().contains (SampleCategories::userId));
}

TEST (SampleCategories, ListingTable)
{
    CategoryFixture f;
    // This file stays on disk for the whole test, so Basic lists three files.
    test::writeBytes (f.layerFolder.getChildFile ("gone-later.wav"), "x");
    // Two of these six survive: "missing.wav" isn't on disk, "A" is a folder, the "Sub" path lies
    // outside the layer folder and "a.wav" is relative. "nested.wav" stays ahead of "b.wav", which
    // sorting would swap.
    const juce::StringArray favorites{ f.path ("A/deep/nested.wav"),
                                       f.path ("missing.wav"),
                                       f.path ("A"),
                                       f.folder.file ("Library/Sub/a.wav").getFullPathName(),
                                       "a.wav",
                                       f.path ("b.wav") };
    const juce::StringArray recent{ f.path ("b.wav"), f.path ("a.wav") };

    SampleCategories categories;
    categories.buildCategories (f.layerFolder, f.userFolder, favorites, recent);

    // Id 5 is the empty "Acoustic" folder. Ids 0, 6, -1 and 9004 belong to no category and must
    // list nothing instead of falling back to another one.
    struct Case
    {
        int id;
        juce::StringArray names;
    };

    // Folder categories list direct sample files only, naturally sorted; the lists keep their
    // stored order and show only existing files inside the layer folder.
    const Case cases[] = {
        { 1, { "a.wav", "b.wav", "gone-later.wav" } },
        { 2, { "s.wav" } },
        { 3, { "h.wav" } },
        { 4, { "x.wav" } },
        { 5, {} },
        { 9003, { "u2.wav", "u10.wav" } },
        { 9001, { "nested.wav", "b.wav" } },
        { 9002, { "b.wav", "a.wav" } },
        { 0, {} },
        { 6, {} },
        { -1, {} },
        { 9004, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto listed = categories.listCategory (c.id);
        EXPECT_EQ (test::fileNames (listed), c.names) << test::joined (listed);

        // The check above compares file names alone, so a bare "a.wav" would pass it. Listed
        // entries have to be full paths.
        for (const auto& path : listed)
            EXPECT_TRUE (juce::File::isAbsolutePath (path)) << path;
    }
}

TEST (SampleCategories, VanishedFoldersAndFilesListNothing)
{
    CategoryFixture f;
    SampleCategories categories;
    categories.buildCategories (f.layerFolder, f.userFolder, { f.path ("a.wav") }, {});

    // The deletions come after the build, so the ids still stand for the categories as built while
    // their contents are gone.
    ASSERT_TRUE (f.layerFolder.getChildFile ("a.wav").deleteFile());
    ASSERT_TRUE (f.layerFolder.getChildFile ("2 Soft").deleteRecursively());
    ASSERT_TRUE (f.userFolder.deleteRecursively());

    EXPECT_TRUE (categories.listCategory (2).isEmpty()); // "2 Soft"
    EXPECT_TRUE (categories.listCategory (SampleCategories::userId).isEmpty());
    EXPECT_TRUE (categories.listCategory (SampleCategories::favoritesId).isEmpty());

    // A favourite whose file is gone still makes its category appear, which then lists nothing.
    categories.buildCategories (f.layerFolder, f.userFolder, { f.path ("a.wav") }, {});
    EXPECT_TRUE (categories.getIds().contains (SampleCategories::favoritesId));
    EXPECT_TRUE (categories.listCategory (SampleCategories::favoritesId).isEmpty());
}

TEST (SampleCategories, NoLibraryOffersOnlyBasicAndTheUserFolder)
{
    CategoryFixture f;
    // "/a.wav" lies directly under the file system root, so it would look like an inside entry if
    // an empty layer folder were treated as the root.
    const juce::StringArray entries{ f.path ("a.wav"), "/a.wav" };

    SampleCategories categories;
    categories.buildCategories ({}, {}, entries, entries);
    EXPECT_EQ (categories.getNames(), juce::StringArray ("Basic"));
    EXPECT_TRUE (categories.listCategory (SampleCategories::basicId).isEmpty());

    categories.buildCategories ({}, f.userFolder, entries, entries);
    EXPECT_EQ (categories.getNames(), juce::StringArray ({ "Basic", "(USER)" }));
    EXPECT_EQ (categories.listCategory (SampleCategories::userId).size(), 2);
    EXPECT_TRUE (categories.listCategory (SampleCategories::favoritesId).isEmpty());
}

TEST (SampleCategories, FavoriteIsAnExactCaseSensitiveMatch)
{
    // The misses below differ by one letter's case, by a trailing space and by being empty. Unlike
    // the natural sort, this match doesn't ignore case.
    const juce::StringArray favorites{ "/lib/Punch/Kick.wav", "/lib/Punch/b.wav" };

    EXPECT_TRUE (isFavorite ("/lib/Punch/Kick.wav", favorites));
    EXPECT_FALSE (isFavorite ("/lib/Punch/kick.wav", favorites));
    EXPECT_FALSE (isFavorite ("/lib/Punch/Kick.wav ", favorites));
    EXPECT_FALSE (isFavorite ("", favorites));
}

/** A processor and a folder of generated samples to step through. */
struct SteppingFixture
{
    // Declared before the processor so that it is in place when the processor is constructed and
    // outlasts it on destruction.
    test::ScopedHome home;
    test::TempFolder folder;
    juce::File samples = folder.file ("Kicks");
    ThudcraftAudioProcessor processor;
    static constexpr int layerIndex = 1;

    explicit SteppingFixture (const juce::StringArray& names)
    {
        // Stepping loads the file it picks, so these must be decodable samples and not the
        // one-byte files of touch.
        for (const auto& name : names)
            test::writeSample (samples.getChildFile (name));
    }

    [[nodiscard]] bool load (const juce::String& name)
    {
        return processor.layer (layerIndex).loadSample (samples.getChildFile (name), processor.getFormatManager());
    }

    // Returns the text after the last slash of the layer's path. With nothing loaded the path is
    // empty, and so is the result.
    [[nodiscard]] juce::String current()
    {
        return processor.layer (layerIndex).getFile().fromLastOccurrenceOf ("/", false, false);
    }
};

TEST (SampleStepping, StepsInNaturalOrderAndWrapsAround)
{
    SteppingFixture f ({ "kick 10.wav", "Kick 2.wav", "kick1.wav" });

    struct Case
    {
        const char* from;
        int direction;
        const char* to;
    };

    // The order is kick1, Kick 2, kick 10. Stepping by 1 from the last wraps to the first, and by
    // -1 from the first to the last.
    const Case cases[] = {
        { "kick1.wav", 1, "Kick 2.wav" },   { "Kick 2.wav", 1, "kick 10.wav" },  { "kick 10.wav", 1, "kick1.wav" },
        { "kick1.wav", -1, "kick 10.wav" }, { "kick 10.wav", -1, "Kick 2.wav" }, { "Kick 2.wav", -1, "kick1.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + juce::String (c.direction));
        // Loading the start file anew keeps each case independent of where the previous step
        // ended.
        ASSERT_TRUE (f.load (c.from));
        EXPECT_TRUE (stepSample (f.processor, f.layerIndex, c.direction));
        EXPECT_EQ (f.current(), c.to);
    }
}

TEST (SampleStepping, MissingCurrentFileStepsToFirstOrLast)
{
    SteppingFixture f ({ "a.wav", "b.wav", "c.wav", "loaded.wav" });

    for (const auto& [direction, expected] : { std::pair (1, "a.wav"), std::pair (-1, "c.wav") })
    {
        SCOPED_TRACE (direction);
        // The previous round deleted this file, so it is written again. It has to exist for the
        // load and be gone before the step, which then finds a, b and c: 1 gives "a.wav" and -1
        // gives "c.wav".
        test::writeSample (f.samples.getChildFile ("loaded.wav"));
        ASSERT_TRUE (f.load ("loaded.wav"));
        ASSERT_TRUE (f.samples.getChildFile ("loaded.wav").deleteFile());

        EXPECT_TRUE (stepSample (f.processor, f.layerIndex, direction));
        EXPECT_EQ (f.current(), expected);
    }
}

TEST (SampleStepping, DoesNothingWithoutAnotherSample)
{
    SteppingFixture f ({ "only.wav" });
    // Not a sample by name, so it doesn't count as another file to step to.
    test::writeBytes (f.samples.getChildFile ("readme.txt"), "not a sample");

    EXPECT_FALSE (stepSample (f.processor, f.layerIndex, 1)); // nothing loaded
    EXPECT_EQ (f.current(), juce::String());

    ASSERT_TRUE (f.load ("only.wav"));

    // With a single sample, wrapping would lead back to the same file. That counts as no step, so
    // the result is false for both directions and for 0.
    for (const auto direction : { -1, 1, 0 })
    {
        SCOPED_TRACE (direction);
        EXPECT_FALSE (stepSample (f.processor, f.layerIndex, direction));
        EXPECT_EQ (f.current(), "only.wav");
    }

    // An invalid layer index is refused with false.
    for (const auto badLayer : { -1, 5 })
        EXPECT_FALSE (stepSample (f.processor, badLayer, 1));

    // The loaded sample's folder is gone entirely.
    ASSERT_TRUE (f.samples.deleteRecursively());
    // The layer keeps reporting its loaded file even though nothing is left on disk.
    EXPECT_FALSE (stepSample (f.processor, f.layerIndex, 1));
    EXPECT_EQ (f.current(), "only.wav");
}

TEST (SampleStepping, FailedLoadLeavesTheLayerAndOnlyTheSampleChanges)
{
    SteppingFixture f ({ "a.wav", "c.wav" });
    // The name passes as a sample, so stepping picks this file, but its content can't be decoded
    // and the load fails.
    test::writeBytes (f.samples.getChildFile ("b.wav"), "not audio");
    auto& layer = f.processor.layer (f.layerIndex);

    ASSERT_TRUE (f.load ("a.wav"));
    // Set after the first load, so the checks at the end show whether a later step changed them.
    layer.params.gainDb = -6.0f;
    layer.params.pitch = 3.0f;

    // The step from "a.wav" picks "b.wav" and fails. It doesn't skip ahead to "c.wav", and the
    // layer keeps its current sample.
    EXPECT_FALSE (stepSample (f.processor, f.layerIndex, 1));
    EXPECT_EQ (f.current(), "a.wav");

    // Stepping back from the first file wraps to "c.wav", avoiding the undecodable one. This load
    // succeeds, and gain and pitch must come through it unchanged.
    EXPECT_TRUE (stepSample (f.processor, f.layerIndex, -1));
    EXPECT_EQ (f.current(), "c.wav");
    EXPECT_EQ (layer.params.gainDb.get(), -6.0f);
    EXPECT_EQ (layer.params.pitch.get(), 3.0f);
}
} // namespace
