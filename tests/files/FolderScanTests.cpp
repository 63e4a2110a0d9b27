/*
 * Checks a folder search that returns the first file accepted by a predicate and reports whether a
 * limit cut it short. Each test builds a small tree in a temporary folder, runs the search with
 * isWav and looks at the match and the limit flag. The trees cover depth and entry limits, shallow
 * against deep matches, and links that lead out of the tree or back into it.
 */
#include <gtest/gtest.h>

#include "files/FolderScan.h"
#include "library/LibraryTestSupport.h"
#include "support/HostileFiles.h"

namespace
{
bool isWav (const juce::File& file)
{
    return file.hasFileExtension ("wav");
}

TEST (FolderScan, StopsAtTheDepthAndEntryLimitsAndSaysSo)
{
    test::TempFolder folder;
    const auto root = folder.file ("root");
    test::writeBytes (root.getChildFile ("a/b/c/deep.wav"), "x"); // depth 3

    const auto crowded = folder.file ("crowded");
    for (int i = 0; i < 30; ++i)
        test::writeBytes (crowded.getChildFile ("note" + juce::String (i) + ".txt"), "x");

    // The limits are depth, then entries. The file in a/b/c needs depth 3, and the 30 notes just
    // fit a limit of 30, so reaching a limit exactly does not count as being stopped.
    const struct
    {
        const char* name;
        juce::File folder;
        FolderScan::Limits limits;
        bool found;
        bool stoppedAtLimit;
    } cases[] = {
        { "deep enough", root, { 3, 100 }, true, false },
        { "one level too shallow", root, { 2, 100 }, false, true },
        { "entries to spare", crowded, { 8, 30 }, false, false },
        { "one entry too few", crowded, { 8, 29 }, false, true },
        { "not a folder", folder.file ("missing"), {}, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = FolderScan::findFile (c.folder, isWav, c.limits);
        EXPECT_EQ (result.found(), c.found);
        EXPECT_EQ (result.stoppedAtLimit, c.stoppedAtLimit);
    }
}

TEST (FolderScan, FindsAShallowMatchBeforeADeepOne)
{
    test::TempFolder folder;
    const auto root = folder.file ("root");
    test::writeBytes (root.getChildFile ("a/b/deep.wav"), "x");
    // "z" sorts after "a", so a search that finished one branch before the next would meet
    // deep.wav first.
    test::writeBytes (root.getChildFile ("z/shallow.wav"), "x");

    EXPECT_EQ (FolderScan::findFile (root, isWav).match, root.getChildFile ("z/shallow.wav"));
}

TEST (FolderScan, NeverEntersALinkedFolderButOffersLinkedFiles)
{
    test::TempFolder folder;
    const auto root = folder.file ("root");
    const auto outside = folder.file ("outside");
    test::writeBytes (outside.getChildFile ("elsewhere.wav"), "x");
    test::makeLink (root.getChildFile ("linked folder"), outside.getFullPathName());
    test::makeLink (root.getChildFile ("a/loop"), root.getFullPathName());
    test::makeLink (root.getChildFile ("a/to root"), "/");

    const auto result = FolderScan::findFile (root, isWav);
    EXPECT_FALSE (result.found());
    // Following a/loop would go round until a limit ended the search, so the flag staying false
    // shows that the loop was not entered.
    EXPECT_FALSE (result.stoppedAtLimit);

    const auto linkedFile =
        test::makeLink (root.getChildFile ("a/linked.wav"), outside.getChildFile ("elsewhere.wav").getFullPathName());
    // The match is the path of the link itself, not of the file it points to.
    EXPECT_EQ (FolderScan::findFile (root, isWav).match, linkedFile);
}
} // namespace
