#pragma once

#include <juce_core/juce_core.h>

/** The categories of one layer's samples, as the sample browser offers them: "Basic" (the layer
    folder itself), one per sub-folder of the layer folder, "(USER)" (the linked user folder),
    "Favourites" and "Recent" (favourites and recent entries inside the layer folder).

    Built from the folders and the lists the browser read when it opened; listing a category
    looks at the folders again, so a folder that vanished in between lists nothing. */
class SampleCategories
{
public:
    static constexpr int basicId = 1;
    static constexpr int favoritesId = 9001;
    static constexpr int recentId = 9002;
    static constexpr int userId = 9003;

    /** Rebuilds the categories. layerFolder is the empty path when no library is linked;
        userFolder the empty path when the layer has no user folder. The current category
        becomes "Basic". */
    void buildCategories (const juce::File& layerFolder, const juce::File& userFolder, const juce::StringArray& favorites,
                          const juce::StringArray& recent);

    /** The absolute sample paths of a category: folder categories in natural order, favourites
        and recent entries in their stored order (only existing files inside the layer folder).
        Empty for an unknown id or a folder that no longer exists. */
    [[nodiscard]] juce::StringArray listCategory (int id) const;

    /** Display names and ids, in the order they are offered. */
    [[nodiscard]] const juce::StringArray& getNames() const noexcept { return names; }
    [[nodiscard]] const juce::Array<int>& getIds() const noexcept { return ids; }

    /** Element 0 is the layer folder, element k - 1 the folder of category id k. */
    [[nodiscard]] const juce::Array<juce::File>& getFolders() const noexcept { return folders; }

    [[nodiscard]] int getCurrentId() const noexcept { return currentId; }

    /** Whether an entry is an absolute path inside the folder (at any depth). */
    [[nodiscard]] static bool liesInside (const juce::String& entry, const juce::File& folder);

private:
    void add (const juce::String& name, int id);
    [[nodiscard]] bool anyInsideLayerFolder (const juce::StringArray& entries) const;
    [[nodiscard]] juce::StringArray listEntries (const juce::StringArray& entries) const;
    [[nodiscard]] static juce::StringArray listFolder (const juce::File& folder);

    juce::StringArray names;
    juce::Array<int> ids;
    juce::Array<juce::File> folders;
    int currentId = basicId;

    juce::File layerFolder, userFolder;
    juce::StringArray favorites, recent;
};

/** Whether a sample path is a favourite: the list holds an entry equal to it, compared
    case-sensitively as whole strings. */
[[nodiscard]] bool isFavorite (const juce::String& path, const juce::StringArray& favorites);
