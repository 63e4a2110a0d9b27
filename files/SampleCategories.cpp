/*
 * Maps category ids to the samples they offer. buildCategories stores the folders and lists and
 * decides which categories exist; listCategory later turns an id back into paths. Folder ids
 * follow from positions in the folders array, while the user, favourites and recent categories
 * have fixed ids. Names and ids grow together through add, so the same index in both describes one
 * category.
 */
#include "SampleCategories.h"

#include "LibraryFolder.h"
#include "SampleFiles.h"

namespace
{
constexpr const char* basicName = "Basic";
constexpr const char* userName = "(USER)";
constexpr const char* favoritesName = "Favourites";
constexpr const char* recentName = "Recent";
} // namespace

void SampleCategories::buildCategories (const juce::File& layer, const juce::File& user, const juce::StringArray& favoriteList,
                                        const juce::StringArray& recentList)
{
    layerFolder = layer;
    userFolder = user;
    favorites = favoriteList;
    recent = recentList;

    names.clear();
    ids.clear();
    folders.clear();

    // The layer folder must be element 0, even when it is the empty path, because basicId maps to
    // that index.
    folders.add (layerFolder);
    add (basicName, basicId);

    for (const auto& folder : SampleFiles::findSubFolders (layerFolder))
    {
        // Added before its id is computed: the first sub-folder makes the size 2 and gets id 1 + 2
        // - 1 = 2, which listCategory maps back to index 1.
        folders.add (folder);
        add (folder.getFileName(), basicId + folders.size() - 1);
    }

    if (userFolder.isDirectory())
        add (userName, userId);

    // Looks only at where the entries point, not at whether the files exist, so an offered
    // category can still list nothing.
    if (anyInsideLayerFolder (favorites))
        add (favoritesName, favoritesId);

    if (anyInsideLayerFolder (recent))
        add (recentName, recentId);

    currentId = ids.getFirst();
}

juce::StringArray SampleCategories::listCategory (int id) const
{
    if (id == favoritesId)
        return listEntries (favorites);

    if (id == recentId)
        return listEntries (recent);

    if (id == userId)
        return listFolder (userFolder);

    if (id >= basicId && id - basicId < folders.size())
        return listFolder (folders.getReference (id - basicId));

    return {};
}

bool SampleCategories::liesInside (const juce::String& entry, const juce::File& folder)
{
    // A relative entry would resolve against the working directory; it lies nowhere.
    const auto file = LibraryFolder::absoluteFile (entry);
    return folder != juce::File() && file != juce::File() && file.isAChildOf (folder);
}

void SampleCategories::add (const juce::String& name, int id)
{
    names.add (name);
    ids.add (id);
}

bool SampleCategories::anyInsideLayerFolder (const juce::StringArray& entries) const
{
    for (const auto& entry : entries)
        if (liesInside (entry, layerFolder))
            return true;

    return false;
}

juce::StringArray SampleCategories::listEntries (const juce::StringArray& entries) const
{
    juce::StringArray paths;

    // Existence is tested at each listing, so a deleted sample drops out of the result while its
    // stored entry stays.
    for (const auto& entry : entries)
        if (entry.isNotEmpty() && liesInside (entry, layerFolder) && LibraryFolder::absoluteFile (entry).existsAsFile())
            paths.add (entry);

    return paths;
}

juce::StringArray SampleCategories::listFolder (const juce::File& folder)
{
    return SampleFiles::toPaths (SampleFiles::findSortedSampleFiles (folder));
}

bool isFavorite (const juce::String& path, const juce::StringArray& favorites)
{
    return favorites.contains (path, false);
}
