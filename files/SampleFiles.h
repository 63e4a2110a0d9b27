#pragma once

#include <juce_core/juce_core.h>

/** Which files count as samples, how a folder's samples and sub-folders are listed, and the
    natural order every listing is shown in. Listings take only a folder's direct children. */
namespace SampleFiles
{
/** The sample file patterns, also offered by the file choosers. */
inline constexpr const char* samplePattern = "*.wav;*.aiff;*.flac;*.mp3";

/** Whether a file name matches one of the sample patterns, ignoring letter case. */
[[nodiscard]] bool isSampleFileName (const juce::String& fileName);

/** Whether a file is a sample: its name matches a sample pattern and it is a regular file (links
    followed), so a FIFO or a device named like a sample is never offered or opened. */
[[nodiscard]] bool isSampleFile (const juce::File& file);

/** The sample files directly in a folder, in directory-iteration order; empty when the folder
    is not an existing directory. Hidden files are included. */
[[nodiscard]] juce::Array<juce::File> findSampleFiles (const juce::File& folder);

/** The direct sub-folders of a folder, in natural order; empty when it is not a directory. */
[[nodiscard]] juce::Array<juce::File> findSubFolders (const juce::File& folder);

/** The sample files directly in a folder, in natural order. */
[[nodiscard]] juce::Array<juce::File> findSortedSampleFiles (const juce::File& folder);

/** Whether a comes before b: their file names (extension included) compared naturally,
    ignoring case, so that "Kick 2" comes before "kick 10". */
[[nodiscard]] bool comesBefore (const juce::File& a, const juce::File& b);

/** Sorts files by comesBefore. */
void sortNaturally (juce::Array<juce::File>& files);

/** The full path names of files, in their order. */
[[nodiscard]] juce::StringArray toPaths (const juce::Array<juce::File>& files);
} // namespace SampleFiles
