/*
 * Resolves folders inside a sample library and keeps its two path lists. Both lists change through
 * rewriteList, which locks, reads, removes the path, applies the caller's edit and writes the
 * result back. The readers take no lock and turn a failed read into an empty list, whereas
 * rewriteList treats that failure as a reason to stop. Paths given as text pass through
 * absoluteFile before they become a juce::File.
 */
#include "LibraryFolder.h"

#include <array>
#include <optional>

#include "ScopedFileLock.h"
#include "TextFiles.h"

namespace LibraryFolder
{
namespace
{
constexpr std::array<const char*, numLayerFolders> layerFolderNames{ "Transient", "Punch", "TopKick", "CrunchBass", "Sub" };

bool isLayer (int layer)
{
    return layer >= 0 && layer < numLayerFolders;
}

bool isUsableEntry (const juce::String& path)
{
    return path.trim().isNotEmpty() && !TextFiles::holdsLineEnd (path);
}

std::optional<juce::StringArray> readListFile (const juce::File& library, const char* fileName)
{
    // A missing library counts as an empty list, while no value is left to mean that the list
    // could not be read.
    if (!library.isDirectory())
        return juce::StringArray();

    return TextFiles::readEntries (library.getChildFile (fileName));
}

/** Reads a list, removes every entry equal to path, lets edit change it and writes it back,
    all under the list's lock, so that another process editing the same list at once neither
    loses this edit nor has its own lost. */
template <typename Edit>
bool rewriteList (const juce::File& library, const char* fileName, const juce::String& path, Edit&& edit)
{
    if (!library.isDirectory() || !isUsableEntry (path))
        return false;

    const auto listFile = library.getChildFile (fileName);
    // Taken before the read and held until the function returns, after the write. Locking only the
    // write would let another process change the list in between, and its edit would be
    // overwritten.
    const ScopedFileLock lock (listFile);

    if (!lock.isLocked())
        return false;

    auto entries = readListFile (library, fileName);

    // Going on with an empty list here would replace the entries that could not be read.
    if (!entries.has_value())
        return false;

    // Removing the path before the edit means that an insert moves an existing entry instead of
    // duplicating it. The false makes the comparison case-sensitive.
    entries->removeString (path, false);
    edit (*entries);
    return TextFiles::replaceWithEntries (listFile, *entries);
}
} // namespace

juce::String layerFolderName (int layer)
{
    return isLayer (layer) ? juce::String (layerFolderNames[(size_t) layer]) : juce::String (layer);
}

juce::File absoluteFile (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return {};

    // JUCE folds ".." into a path before it checks that the path is absolute, and asserts when
    // one climbs above the root. The program never writes a path that climbs.
    if (juce::StringArray::fromTokens (path, juce::File::getSeparatorString(), {}).contains (".."))
        return {};

#if !JUCE_WINDOWS
    const auto backslash = path.indexOfChar ('\\');
    const auto slash = path.indexOfChar ('/');

    // Only a backslash ahead of the first slash rejects the path. "/Kicks\a.wav" has its slash at
    // 0 and its backslash at 6, so it passes: away from Windows a backslash may be part of a file
    // name.
    if (backslash >= 0 && (slash < 0 || backslash < slash))
        return {};
#endif

    return juce::File (path);
}

juce::File linkedLibrary (const juce::String& libraryPath)
{
    const auto library = absoluteFile (libraryPath);
    return library.isDirectory() ? library : juce::File();
}

bool createLibraryFolders (const juce::File& library)
{
    if (library == juce::File())
        return false;

    auto allCreated = true;

    // createDirectory stands to the left of && so that one failure does not keep the remaining
    // folders from being created; the same holds for the presets folder below.
    for (int layer = 0; layer < numLayerFolders; ++layer)
        allCreated = getLayerFolder (library, layer).createDirectory().wasOk() && allCreated;

    return library.getChildFile (presetsFolderName).createDirectory().wasOk() && allCreated;
}

juce::File getLayerFolder (const juce::File& library, int layer)
{
    return isLayer (layer) ? library.getChildFile (layerFolderNames[(size_t) layer]) : library;
}

juce::File getLinkedLayerFolder (const juce::File& library, int layer)
{
    // Tested here because getLayerFolder appends the layer's name without checking whether the
    // library is the empty path.
    return library == juce::File() ? juce::File() : getLayerFolder (library, layer);
}

juce::StringArray readFavorites (const juce::File& library)
{
    return readListFile (library, favoritesFileName).value_or (juce::StringArray());
}

juce::StringArray readRecent (const juce::File& library)
{
    return readListFile (library, recentFileName).value_or (juce::StringArray());
}

bool setFavorite (const juce::File& library, const juce::String& path, bool favorite)
{
    return rewriteList (library, favoritesFileName, path,
                        [&] (juce::StringArray& entries)
                        {
                            // Nothing to do when unmarking: rewriteList has already removed the
                            // path.
                            if (favorite)
                                entries.insert (0, path);
                        });
}

bool addRecent (const juce::File& library, const juce::String& path)
{
    return rewriteList (library, recentFileName, path,
                        [&] (juce::StringArray& entries)
                        {
                            entries.insert (0, path);
                            // With 20 entries stored, adding a new path makes 21 and this drops
                            // index 20, the oldest. A shorter list loses nothing, since
                            // removeRange clips the range to the list.
                            entries.removeRange (maxRecentEntries, entries.size());
                        });
}
} // namespace LibraryFolder
