#include "RegularFiles.h"

#include <sys/stat.h>

namespace RegularFiles
{
namespace
{
bool statOf (const juce::File& file, struct stat& info)
{
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return statOf (file, info) && S_ISREG (info.st_mode);
}

bool isWithinSize (const juce::File& file, juce::int64 maxBytes)
{
    struct stat info;
    return statOf (file, info) && S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes;
}
} // namespace RegularFiles
