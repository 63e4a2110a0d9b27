#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

/** A private temporary folder for one fuzz input, removed with everything in it.

    For its lifetime HOME points at a "home" folder inside it (and XDG_CONFIG_HOME is unset), so
    the settings folder the code under test reads and writes is private too and no input ever
    touches the real user's settings. The previous values are restored afterwards. */
class FuzzScratch
{
public:
    FuzzScratch();
    ~FuzzScratch();

    /** A file or folder inside the scratch folder. */
    [[nodiscard]] juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Writes exact bytes to a file, creating its folder; an empty input leaves an empty file. */
    static bool writeBytes (const juce::File& target, const void* data, std::size_t size);

private:
    struct SavedVariable
    {
        const char* name;
        std::optional<std::string> value;
    };

    static SavedVariable save (const char* name);
    static void restore (const SavedVariable& saved);

    juce::File folder;
    SavedVariable savedHome, savedConfigHome;

    JUCE_DECLARE_NON_COPYABLE (FuzzScratch)
};
