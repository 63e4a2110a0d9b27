/*
 * Implements the helpers that keep library and settings tests away from the real home folder and
 * let them create and inspect files. ScopedHome swaps the process-wide HOME variable and puts it
 * back when it goes out of scope, so it must outlive whatever reads settings in a test. The
 * remaining functions are stateless: writers create missing parent folders first, and readers turn
 * files and paths into strings that are easy to compare.
 */
#include "LibraryTestSupport.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace test
{
namespace
{
constexpr const char* homeVariable = "HOME";
constexpr double sampleRate = 44100.0;
constexpr double sampleSeconds = 0.05; // short, but long enough to hold audio
constexpr double sampleFrequency = 110.0;
} // namespace

// The header declares folder before homeFolder, and this initialiser depends on that order.
ScopedHome::ScopedHome() : homeFolder (folder.file ("home"))
{
    // Copied into a string at once, since the pointer from getenv may stop being valid after
    // setenv.
    if (const auto* previous = std::getenv (homeVariable))
        previousHome = previous;

    homeFolder.createDirectory();
    setenv (homeVariable, homeFolder.getFullPathName().toRawUTF8(), 1);
}

ScopedHome::~ScopedHome()
{
    // A HOME that was unset is removed again, which is not the same as leaving it set to an empty
    // text.
    if (previousHome.has_value())
        setenv (homeVariable, previousHome->c_str(), 1);
    else
        unsetenv (homeVariable);
}

juce::File writeSample (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return writeWav (file, sine (sampleFrequency, sampleSeconds, sampleRate), sampleRate);
}

void writeBytes (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();

    // replaceWithData deletes the file for empty data; an empty file must exist.
    const auto written = text.isEmpty() ? file.deleteFile() && file.create().wasOk()
                                        : file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (!written)
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
}

juce::String readBytes (const juce::File& file)
{
    juce::MemoryBlock data;

    if (!file.loadFileAsData (data))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

juce::StringArray fileNames (const juce::StringArray& paths)
{
    juce::StringArray names;

    // A path without a slash is kept whole.
    for (const auto& path : paths)
        names.add (path.fromLastOccurrenceOf ("/", false, false));

    return names;
}

juce::StringArray fileNames (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& file : files)
        names.add (file.getFileName());

    return names;
}

juce::StringArray folderContent (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (child.getFileName());

    // Directory listings come in no fixed order, so they are sorted, ignoring case, before a test
    // compares them.
    names.sort (true);
    return names;
}

std::string joined (const juce::StringArray& items)
{
    return items.joinIntoString (", ").toStdString();
}
} // namespace test
