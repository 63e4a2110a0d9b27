#include "LibraryLink.h"

#include "../engine/ThudcraftAudioProcessor.h"
#include "../files/LibraryFolder.h"
#include "../files/SettingsFiles.h"
#include "StarterKit.h"

namespace LibraryLink
{
bool linkLibrary (ThudcraftAudioProcessor& processor, const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return false;

    LibraryFolder::createLibraryFolders (folder);
    StarterKit::fillIfEmpty (folder);
    SettingsFiles::writeLibraryPath (folder.getFullPathName());
    processor.setLibraryPath (folder.getFullPathName());
    return true;
}
} // namespace LibraryLink
