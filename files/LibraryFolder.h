#pragma once

#include <juce_core/juce_core.h>

/** The sample library: a folder the user links once, with one sub-folder per layer, a "Presets"
    folder and the favourites and recently-used lists of samples.

    Every function runs on the message thread and reads or rewrites whole files at the moment it
    is called. A library that is not an existing directory is never read or written. */
namespace LibraryFolder
{
constexpr int numLayerFolders = 5;
constexpr int maxRecentEntries = 20;
inline constexpr const char* presetsFolderName = "Presets";
inline constexpr const char* favoritesFileName = ".thudcraft_favorites.txt";
inline constexpr const char* recentFileName = ".thudcraft_recent.txt";

/** The library folder name of a layer, 0..4: "Transient", "Punch", "TopKick", "CrunchBass",
    "Sub". Any other number gives its decimal digits. */
[[nodiscard]] juce::String layerFolderName (int layer);

/** The file an absolute path names, or the empty path when the text is not a plain absolute path
    on this system: a relative one, one that climbs with "..", or, away from Windows, one whose
    first separator is a backslash (a Windows path). JUCE asserts on the last two. For paths read
    from files, which may hold anything. */
[[nodiscard]] juce::File absoluteFile (const juce::String& path);

/** The library a path names, or the empty path when it is not an absolute path to an existing
    directory (no library linked). */
[[nodiscard]] juce::File linkedLibrary (const juce::String& libraryPath);

/** Creates the five layer folders and "Presets" inside the library when they are missing;
    existing content is left alone. Returns false when the library is the empty path or a
    folder could not be created. */
bool createLibraryFolders (const juce::File& library);

/** The layer's folder inside the library; a layer number outside 0..4 gives the library itself. */
[[nodiscard]] juce::File getLayerFolder (const juce::File& library, int layer);

/** The layer's folder in a linked library, or the empty path when none is linked (the library
    is the empty path). */
[[nodiscard]] juce::File getLinkedLayerFolder (const juce::File& library, int layer);

/** The favourite sample paths, newest first; empty when the library or the file is missing. */
[[nodiscard]] juce::StringArray readFavorites (const juce::File& library);

/** The recently loaded sample paths, most recent first; empty when the library or the file is
    missing. */
[[nodiscard]] juce::StringArray readRecent (const juce::File& library);

/** Adds a sample path at the front of the favourites (favorite true) or removes it (false).
    Entries are compared case-sensitively; the list keeps no duplicates and has no limit.
    The list is locked against other processes while it is read and rewritten. Returns false,
    writing nothing, when the library is not an existing directory, the path is blank or holds a
    line end, the list's lock is not free within a few seconds, or the existing list cannot be
    read or replaced. */
bool setFavorite (const juce::File& library, const juce::String& path, bool favorite);

/** Moves or adds a sample path to the front of the recent list, which keeps at most 20 entries.
    Returns false on the same conditions as setFavorite. */
bool addRecent (const juce::File& library, const juce::String& path);
} // namespace LibraryFolder
