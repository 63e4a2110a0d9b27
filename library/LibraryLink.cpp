/*
 * Turns a chosen folder into the linked library, proposes a default one and clears away partial
 * files. Linking prepares the folder on disk first and only then stores its path and gives it to
 * the session, so the session receives a folder already filled.
 */
#include "LibraryLink.h"

#include "../files/FileReplacement.h"
#include "../files/LibraryFolder.h"
#include "../files/SettingsFiles.h"
#include "KickSession.h"
#include "StarterKit.h"

namespace LibraryLink
{
bool linkLibrary (KickSession& session, const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return false;

    LibraryFolder::createLibraryFolders (folder);
    // The kit's report is not used: linking goes on whatever it says.
    StarterKit::fillIfEmpty (folder);
    SettingsFiles::writeLibraryPath (folder.getFullPathName());
    session.setLibraryPath (folder.getFullPathName());
    return true;
}

juce::File suggestedLibraryFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Thudcraft Library");
}

int removeLeftovers (const juce::File& library)
{
    // The library, its layer and preset folders and their categories (previews among them).
    constexpr int libraryDepth = 2;
    return FileReplacement::removeLeftovers (library, libraryDepth)
           + FileReplacement::removeLeftovers (SettingsFiles::getSettingsFolder(), 0);
}
} // namespace LibraryLink
