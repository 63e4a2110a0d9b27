#pragma once

#include <juce_core/juce_core.h>

/** Whether a path can be opened and read to its end like a file on disk. A FIFO blocks the
    program forever at open, and a device such as /dev/zero never ends, so every sample and
    preset is checked here before anything opens it. The checks look at the path's status only
    (stat, symbolic links followed); they never open the file. */
namespace RegularFiles
{
/** True only when the path, with symbolic links followed, is a regular file: folders, FIFOs,
    devices, sockets, dangling links and missing paths are all false. */
[[nodiscard]] bool isRegularFile (const juce::File& file);

/** True when the path is a regular file (as isRegularFile) of at most maxBytes bytes. */
[[nodiscard]] bool isWithinSize (const juce::File& file, juce::int64 maxBytes);
} // namespace RegularFiles
