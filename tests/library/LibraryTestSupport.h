#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <juce_core/juce_core.h>

#include "support/TestAudio.h"

namespace juce
{
/** Readable failure messages for the values these tests compare. */
inline void PrintTo (const StringArray& items, std::ostream* out)
{
    *out << "{ \"" << items.joinIntoString ("\", \"") << "\" }";
}

inline void PrintTo (const File& file, std::ostream* out)
{
    *out << "\"" << file.getFullPathName() << "\"";
}
} // namespace juce

/** Helpers for the library and settings tests: a private home folder, generated samples and raw
    file contents. */
namespace test
{
/** Points HOME at a fresh temporary folder for its lifetime, so that the settings folder (under
    the user's application-data folder, ~/.config on Linux) is private to the test, and restores
    the previous HOME afterwards. Create it before anything reads a settings file. */
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();

    /** The temporary home folder. */
    [[nodiscard]] juce::File home() const { return homeFolder; }

    /** Where the settings folder must be under the temporary home. */
    [[nodiscard]] juce::File settingsFolder() const { return homeFolder.getChildFile (".config/Thudcraft"); }

private:
    std::optional<std::string> previousHome;
    TempFolder folder;
    juce::File homeFolder;

    JUCE_DECLARE_NON_COPYABLE (ScopedHome)
};

/** Writes a short generated WAV sample (creating its folder) and returns it. */
juce::File writeSample (const juce::File& file);

/** Writes exact bytes to a file, creating its folder. */
void writeBytes (const juce::File& file, const juce::String& text);

/** The exact bytes of a file as text; empty when it cannot be read. */
[[nodiscard]] juce::String readBytes (const juce::File& file);

/** The file names (last path components) of paths, in order. */
[[nodiscard]] juce::StringArray fileNames (const juce::StringArray& paths);
[[nodiscard]] juce::StringArray fileNames (const juce::Array<juce::File>& files);

/** The names of everything directly in a folder, sorted, hidden entries included. */
[[nodiscard]] juce::StringArray folderContent (const juce::File& folder);

/** Joins strings with ", " for readable failure messages. */
[[nodiscard]] std::string joined (const juce::StringArray& items);
} // namespace test
