#pragma once

#include <juce_core/juce_core.h>

class KickSession;

/** Linking a folder as the sample library, shared by the first-run chooser and the relink. */
namespace LibraryLink
{
/** Creates the layer and preset folders inside the folder, fills it with the starter kit when
    no layer folder holds a sample yet, stores it as the library path and gives it to the
    session. The folder is not checked further: any directory becomes the
    library. False, changing nothing, when the folder is not an existing directory. */
bool linkLibrary (KickSession& session, const juce::File& folder);

/** The folder the first-run chooser suggests: "Thudcraft Library" in the user's home. */
[[nodiscard]] juce::File suggestedLibraryFolder();

/** Deletes the partial files that writes killed before their end (a crash, a kill, a power cut)
    left in the library's folders and in the settings folder. Returns how many. */
int removeLeftovers (const juce::File& library);
} // namespace LibraryLink
