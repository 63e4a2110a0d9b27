/*
 * Points the process's home environment at a fresh temporary folder on construction, and puts the
 * variables and the disk back on destruction. The old values are captured in the member
 * initialisers, before the constructor body overwrites them. The environment is process-wide, so
 * nested instances have to be destroyed in reverse order of construction.
 */
#include "FuzzScratch.h"

#include <cstdlib>

FuzzScratch::FuzzScratch() :
    folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("thudcraft-fuzz", {}, false)),
    savedHome (save ("HOME")),
    savedConfigHome (save ("XDG_CONFIG_HOME"))
{
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
}

FuzzScratch::~FuzzScratch()
{
    restore (savedHome);
    restore (savedConfigHome);
    folder.deleteRecursively();
}

bool FuzzScratch::writeBytes (const juce::File& target, const void* data, std::size_t size)
{
    if (target.getParentDirectory().createDirectory().failed())
        return false;

    // replaceWithData deletes the file for empty data.
    if (size == 0)
        return target.deleteFile() && target.create().wasOk();

    return target.replaceWithData (data, size);
}

FuzzScratch::SavedVariable FuzzScratch::save (const char* name)
{
    const auto* value = std::getenv (name);
    // The value is copied because a later setenv may invalidate getenv's pointer; nullopt keeps
    // "unset" apart from "set but empty".
    return { name, value != nullptr ? std::optional<std::string> (value) : std::nullopt };
}

void FuzzScratch::restore (const SavedVariable& saved)
{
    if (saved.value.has_value())
        setenv (saved.name, saved.value->c_str(), 1);
    else
        unsetenv (saved.name);
}
