/*
 * Turns a folder into a list of samples or sub-folders by filtering its direct children.
 * Candidates pass a wildcard test on the name and then a test of the file itself; the sorted
 * variants put the result through sortNaturally, whose order comes from comesBefore.
 */
#include "SampleFiles.h"

#include <algorithm>

#include "RegularFiles.h"

namespace SampleFiles
{
bool isSampleFileName (const juce::String& fileName)
{
    // Case is ignored on every platform, so "KICK.WAV" counts where names are case-sensitive too.
    static const auto patterns = juce::StringArray::fromTokens (samplePattern, ";", "");

    return std::any_of (patterns.begin(), patterns.end(),
                        [&] (const juce::String& pattern) { return fileName.matchesWildcard (pattern, true); });
}

bool isSampleFile (const juce::File& file)
{
    // The name is tested first, so the file system is asked only about files whose name already
    // matches.
    return isSampleFileName (file.getFileName()) && RegularFiles::isRegularFile (file);
}

juce::Array<juce::File> findSampleFiles (const juce::File& folder)
{
    juce::Array<juce::File> samples;

    if (!folder.isDirectory())
        return samples;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isSampleFile (file))
            samples.add (file);

    return samples;
}

juce::Array<juce::File> findSubFolders (const juce::File& folder)
{
    if (!folder.isDirectory())
        return {};

    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    sortNaturally (folders);
    return folders;
}

juce::Array<juce::File> findSortedSampleFiles (const juce::File& folder)
{
    auto samples = findSampleFiles (folder);
    sortNaturally (samples);
    return samples;
}

bool comesBefore (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName(), false) < 0;
}

void sortNaturally (juce::Array<juce::File>& files)
{
    // Names that differ only in case compare as equal; the stable sort leaves such files in the
    // order they arrived in.
    std::stable_sort (files.begin(), files.end(), comesBefore);
}

juce::StringArray toPaths (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (file.getFullPathName());

    return paths;
}
} // namespace SampleFiles
