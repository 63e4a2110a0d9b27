/*
 * Keeps small per-user settings as one text file each, with the files for a layer named through
 * LibraryFolder::layerFolderName. Paths are built from getSettingsFolder, and text is read and
 * replaced through TextFiles. Nothing is cached, so a read reflects the disk at that moment, and
 * stored paths and scales are checked again on reading. The random-folder lists are also written
 * under a ScopedFileLock, which needs the settings folder to exist first.
 */
#include "SettingsFiles.h"

#include <cmath>

#include "LibraryFolder.h"
#include "NumberText.h"
#include "ScopedFileLock.h"
#include "TextFiles.h"

namespace SettingsFiles
{
namespace
{
juce::File settingsFile (const juce::String& name)
{
    const auto folder = getSettingsFolder();
    // The empty path is passed on without a child name, so the random-folder writers can test for
    // it before creating a folder.
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

/** The stored path when it is an absolute path to an existing directory, otherwise empty. */
juce::String readDirectoryPath (const juce::File& file)
{
    // A missing file reads as empty text and a relative path becomes the empty path, so both end
    // as "not linked".
    const auto folder = LibraryFolder::absoluteFile (TextFiles::readTrimmed (file));
    return folder.isDirectory() ? folder.getFullPathName() : juce::String();
}

bool isUsableScale (float scale)
{
    return std::isfinite (scale) && scale > 0.0f && scale <= maxUiScale;
}
} // namespace

juce::File getSettingsFolder()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return appData.getFullPathName().isEmpty() ? juce::File() : appData.getChildFile (settingsFolderName);
}

juce::File getLibraryPathFile()
{
    return settingsFile (libraryPathFileName);
}

juce::String readLibraryPath()
{
    return readDirectoryPath (getLibraryPathFile());
}

bool writeLibraryPath (const juce::String& path)
{
    return TextFiles::replaceWithText (getLibraryPathFile(), path);
}

bool isSplashShown()
{
    return settingsFile (splashFlagFileName).existsAsFile();
}

bool markSplashShown()
{
    return TextFiles::replaceWithText (settingsFile (splashFlagFileName), "1");
}

float readUiScale()
{
    const auto file = settingsFile (uiScaleFileName);

    if (!file.existsAsFile())
        return defaultUiScale;

    // Text without a leading number reads as 0, which fails the range check like 4.5 does, so both
    // give 1.0.
    const auto scale = (float) NumberText::toDouble (TextFiles::readTrimmed (file));
    return isUsableScale (scale) ? scale : defaultUiScale;
}

bool writeUiScale (float scale)
{
    if (!isUsableScale (scale))
        return false;

    return TextFiles::replaceWithText (settingsFile (uiScaleFileName), juce::String ((double) scale, uiScaleDecimals));
}

juce::File getUserLibraryFile (int layer)
{
    return settingsFile ("user_library_" + LibraryFolder::layerFolderName (layer) + ".txt");
}

juce::String readUserLibrary (int layer)
{
    return readDirectoryPath (getUserLibraryFile (layer));
}

bool writeUserLibrary (int layer, const juce::String& folder)
{
    return TextFiles::replaceWithText (getUserLibraryFile (layer), folder);
}

juce::File getRandomFoldersFile (int layer)
{
    return settingsFile ("random_folders_" + LibraryFolder::layerFolderName (layer) + ".txt");
}

juce::StringArray readRandomFolders (int layer)
{
    const auto file = getRandomFoldersFile (layer);

    // Tested first because readEntries gives an empty list for a missing file, which here means
    // that no folder is ticked.
    if (!file.existsAsFile())
        return juce::StringArray (basicEntry);

    return TextFiles::readEntries (file).value_or (juce::StringArray (basicEntry));
}

bool writeRandomFolders (int layer, const juce::StringArray& entries)
{
    for (const auto& entry : entries)
        if (TextFiles::holdsLineEnd (entry))
            return false;

    const auto file = getRandomFoldersFile (layer);

    // The lock file lies beside the list, so the settings folder must exist before it is taken.
    if (file == juce::File() || file.getParentDirectory().createDirectory().failed())
        return false;

    // Held until the return value is computed, so the replacement is finished before the lock is
    // released.
    const ScopedFileLock lock (file);
    return lock.isLocked() && TextFiles::replaceWithEntries (file, entries);
}

bool editRandomFolders (int layer, const std::function<juce::StringArray (const juce::StringArray&)>& edit)
{
    const auto file = getRandomFoldersFile (layer);

    if (file == juce::File() || file.getParentDirectory().createDirectory().failed())
        return false;

    const ScopedFileLock lock (file);

    if (!lock.isLocked())
        return false;

    // A missing list starts as "Basic", so an edit appending "Kicks" stores both. An unreadable
    // one has no value and stops the edit before anything is overwritten.
    const auto current = file.existsAsFile() ? TextFiles::readEntries (file) : std::optional<juce::StringArray> (basicEntry);

    if (!current.has_value())
        return false;

    // Runs with the lock held: calling writeRandomFolders for the same layer from edit would wait
    // out the timeout and return false.
    const auto edited = edit (*current);

    for (const auto& entry : edited)
        if (TextFiles::holdsLineEnd (entry))
            return false;

    return TextFiles::replaceWithEntries (file, edited);
}
} // namespace SettingsFiles
