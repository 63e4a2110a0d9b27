#include "RegularFiles.h"

#include <optional>

#include <sys/stat.h>

namespace RegularFiles
{
namespace
{
/** The size of a regular file, or no value when the path is anything else. */
std::optional<juce::int64> regularFileSize (const juce::File& file)
{
    struct stat status;

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG (status.st_mode))
        return std::nullopt;

    return (juce::int64) status.st_size;
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    return regularFileSize (file).has_value();
}

bool isWithinSize (const juce::File& file, juce::int64 maxBytes)
{
    const auto size = regularFileSize (file);
    return size.has_value() && *size <= maxBytes;
}
} // namespace RegularFiles
