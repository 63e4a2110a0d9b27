/*
 * Writes the same bytes to all the settings files and library lists at once, then runs the readers
 * over them and checks what they return. A scratch home has to exist before a settings path is
 * asked for, and the samples are in place before browsing is checked. The checks run in sequence,
 * each returning its first problem as text and an empty string to go on. Some of them write to the
 * files they read, so their order decides which content the later ones see.
 */
#include "LibraryFilesFuzz.h"

#include <cmath>

#include "FuzzAudio.h"
#include "FuzzScratch.h"
#include "files/LibraryFolder.h"
#include "library/RandomSamples.h"
#include "files/SampleCategories.h"
#include "files/SettingsFiles.h"
#include "files/TextFiles.h"

namespace LibraryFilesFuzz
{
namespace
{
/** Layer numbers the readers are asked about: the five layers and one on either side. */
constexpr int firstLayer = -1, lastLayer = LibraryFolder::numLayerFolders;
// Stands in when a list was read as empty, so that starring and adding still have a path to work
// with. No such file is created here; the list edits are expected to accept it all the same.
constexpr const char* fallbackEntry = "/nowhere/kick.wav";

juce::String quoted (const juce::String& text)
{
    // Line ends are spelled out so that a reported entry stays on one line and a stray one can be
    // seen.
    return "\"" + text.replace ("\r", "\\r").replace ("\n", "\\n") + "\"";
}

juce::String checkDirectoryPath (const juce::String& path, const juce::String& what)
{
    // The test for an absolute path comes first because juce::File expects one. An empty path
    // passes, as it means that no folder is set.
    if (path.isEmpty() || (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory()))
        return {};

    return what + " gave " + quoted (path) + ", which is not an existing folder";
}

juce::String checkEntries (const juce::StringArray& entries, const juce::String& what)
{
    for (const auto& entry : entries)
        if (entry.trim().isEmpty() || TextFiles::holdsLineEnd (entry))
            return what + " holds the entry " + quoted (entry);

    return {};
}

bool isInside (const juce::File& file, const juce::File& folder)
{
    // checkBrowsing() passes an empty File for an unset user folder, and nothing counts as inside
    // that. The folder itself does not count either, only what lies below it.
    return folder != juce::File() && file.isAChildOf (folder);
}

juce::String checkSettingsReaders()
{
    const auto scale = SettingsFiles::readUiScale();

    // NaN needs the isfinite test, since both comparisons are false for it and would let it
    // through.
    if (!std::isfinite (scale) || scale <= 0.0f || scale > SettingsFiles::maxUiScale)
        return "readUiScale gave " + juce::String (scale);

    if (auto problem = checkDirectoryPath (SettingsFiles::readLibraryPath(), "readLibraryPath"); problem.isNotEmpty())
        return problem;

    for (int layer = firstLayer; layer <= lastLayer; ++layer)
    {
        const auto name = " for layer " + juce::String (layer);

        if (auto problem = checkDirectoryPath (SettingsFiles::readUserLibrary (layer), "readUserLibrary" + name);
            problem.isNotEmpty())
            return problem;

        const auto entries = SettingsFiles::readRandomFolders (layer);

        if (auto problem = checkEntries (entries, "readRandomFolders" + name); problem.isNotEmpty())
            return problem;

        // This replaces the layer's raw fuzz bytes with the parsed entries, so later readers of
        // the file meet the rewritten list. The second read happens only if the write succeeded.
        // Layer numbers outside the valid range have to survive the round trip too.
        if (!SettingsFiles::writeRandomFolders (layer, entries) || SettingsFiles::readRandomFolders (layer) != entries)
            return "the random folders" + name + " do not read back as written";
    }

    // Only whether the flag exists counts; this must simply not fail.
    juce::ignoreUnused (SettingsFiles::isSplashShown());
    return {};
}

juce::String checkFavorites (const juce::File& library)
{
    const auto before = LibraryFolder::readFavorites (library);

    if (auto problem = checkEntries (before, "readFavorites"); problem.isNotEmpty())
        return problem;

    // Taking the last entry makes the move to the front visible: starring c in [a, b, c] has to
    // give [c, a, b].
    const auto path = before.isEmpty() ? juce::String (fallbackEntry) : before[before.size() - 1];

    if (!LibraryFolder::setFavorite (library, path, true))
        return "starring " + quoted (path) + " failed";

    auto expected = before;
    // removeString drops every match, so a list read with repeats, such as [x, y, x], is expected
    // to end as [x, y], holding the starred path once.
    expected.removeString (path);
    expected.insert (0, path);

    if (LibraryFolder::readFavorites (library) != expected)
        return "starring " + quoted (path) + " did not move it to the front of the favourites";

    // Only the absence of the path is checked here, not the order of the remaining entries.
    if (!LibraryFolder::setFavorite (library, path, false) || LibraryFolder::readFavorites (library).contains (path))
        return "unstarring " + quoted (path) + " left it in the favourites";

    return {};
}

juce::String checkRecent (const juce::File& library)
{
    const auto before = LibraryFolder::readRecent (library);

    if (auto problem = checkEntries (before, "readRecent"); problem.isNotEmpty())
        return problem;

    const auto path = before.isEmpty() ? juce::String (fallbackEntry) : before[before.size() - 1];

    if (!LibraryFolder::addRecent (library, path))
        return "adding " + quoted (path) + " to the recent samples failed";

    auto expected = before;
    expected.removeString (path);
    expected.insert (0, path);
    // Moving an entry does not lengthen the list, so this trims something only when the list read
    // was already over the limit. JUCE clips the range to the array, so a shorter list is left as
    // it is.
    expected.removeRange (LibraryFolder::maxRecentEntries, expected.size());

    if (LibraryFolder::readRecent (library) != expected)
        return "adding " + quoted (path) + " did not move it to the front of the recent samples";

    return {};
}

juce::String checkBrowsing (const juce::File& library)
{
    const auto favorites = LibraryFolder::readFavorites (library);
    const auto recent = LibraryFolder::readRecent (library);

    for (int layer = 0; layer < LibraryFolder::numLayerFolders; ++layer)
    {
        const auto layerFolder = LibraryFolder::getLayerFolder (library, layer);
        const auto userPath = SettingsFiles::readUserLibrary (layer);
        // An empty path becomes an empty File explicitly, the form isInside() tests for.
        const auto userFolder = userPath.isEmpty() ? juce::File() : juce::File (userPath);

        SampleCategories categories;
        categories.buildCategories (layerFolder, userFolder, favorites, recent);

        // Favourites and recent entries come from the fuzz bytes and can name a path anywhere on
        // the disk, so each listed path is tested against both permitted folders. The categories
        // have to be built before their ids are read.
        for (const auto id : categories.getIds())
            for (const auto& path : categories.listCategory (id))
                if (!isInside (juce::File (path), layerFolder) && !isInside (juce::File (path), userFolder))
                    return "the category " + juce::String (id) + " lists " + quoted (path) + " from outside its folders";

        for (const auto& file :
             RandomSamples::collectRandomCandidates (LibraryFolder::linkedLibrary (library.getFullPathName()), layer))
            if (!isInside (file, layerFolder) && !isInside (file, userFolder))
                return "RANDOM would load " + quoted (file.getFullPathName()) + " from outside the layer's folders";
    }

    return {};
}
} // namespace

juce::String run (FuzzKick&, const std::uint8_t* data, std::size_t size)
{
    // This comes first because the settings paths below depend on HOME. Its destructor removes the
    // files on each return path and brings back the previous home.
    FuzzScratch scratch;
    const auto library = scratch.file ("Library");
    LibraryFolder::createLibraryFolders (library);

    for (int layer = 0; layer < LibraryFolder::numLayerFolders; ++layer)
    {
        const auto category = LibraryFolder::getLayerFolder (library, layer).getChildFile (categoryName);

        // One real sample per layer gives the categories and RANDOM something to find, whatever
        // the fuzzed lists say.
        if (!FuzzAudio::writeWav (category.getChildFile ("kick.wav"), FuzzAudio::kick(), FuzzAudio::kickRate))
            return "cannot write the library's samples";
    }

    juce::Array<juce::File> targets{ SettingsFiles::getLibraryPathFile(),
                                     SettingsFiles::getLibraryPathFile().getSiblingFile (SettingsFiles::uiScaleFileName),
                                     SettingsFiles::getLibraryPathFile().getSiblingFile (SettingsFiles::splashFlagFileName),
                                     library.getChildFile (LibraryFolder::favoritesFileName),
                                     library.getChildFile (LibraryFolder::recentFileName) };

    for (int layer = firstLayer; layer <= lastLayer; ++layer)
    {
        targets.add (SettingsFiles::getUserLibraryFile (layer));
        targets.add (SettingsFiles::getRandomFoldersFile (layer));
    }

    for (const auto& target : targets)
        if (!FuzzScratch::writeBytes (target, data, size))
            return "cannot write " + target.getFileName();

    if (auto problem = checkSettingsReaders(); problem.isNotEmpty())
        return problem;

    // Browsing is checked before the next two checks because they edit the favourites and recent
    // lists, which would then no longer hold the raw bytes.
    if (auto problem = checkBrowsing (library); problem.isNotEmpty())
        return problem;

    if (auto problem = checkFavorites (library); problem.isNotEmpty())
        return problem;

    return checkRecent (library);
}
} // namespace LibraryFilesFuzz
