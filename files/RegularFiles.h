#pragma once

#include <juce_core/juce_core.h>

/** Whether a path may be opened as a sample or a preset: only a regular file, with symbolic links
    followed, is. A FIFO blocks the reader forever, a device can give endless bytes. Nothing here
    ever opens the file. */
namespace RegularFiles
{
/** True when the path, links followed, is a regular file. */
[[nodiscard]] bool isRegularFile (const juce::File& file);

/** True when the path, links followed, is a regular file of at most maxBytes. */
[[nodiscard]] bool isWithinSize (const juce::File& file, juce::int64 maxBytes);
} // namespace RegularFiles
