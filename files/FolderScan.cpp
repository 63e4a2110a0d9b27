/*
 * Walks a folder tree with a first-in, first-out queue instead of recursion. Each folder taken
 * from the front has its files offered to the caller's predicate while its sub-folders join the
 * back. The first accepted file ends the walk, as does the entry limit.
 */
#include "FolderScan.h"

#include <deque>

namespace FolderScan
{
namespace
{
struct PendingFolder
{
    juce::File folder;
    int depth = 0;
};
} // namespace

Result findFile (const juce::File& folder, const std::function<bool (const juce::File&)>& matches, Limits limits)
{
    Result result;

    if (!folder.isDirectory())
        return result;

    std::deque<PendingFolder> pending{ { folder, 0 } };
    int entriesSeen = 0;

    while (!pending.empty())
    {
        // Copied out, because pop_front destroys the element that a reference would point to.
        const auto [current, depth] = pending.front();
        pending.pop_front();

        for (const auto& entry : juce::RangedDirectoryIterator (current, false, "*", juce::File::findFilesAndDirectories))
        {
            // The count runs across all folders: with maxEntries 3, the fourth entry ends the
            // search unexamined.
            if (++entriesSeen > limits.maxEntries)
            {
                result.stoppedAtLimit = true;
                return result;
            }

            const auto file = entry.getFile();

            if (!entry.isDirectory())
            {
                if (matches (file))
                {
                    result.match = file;
                    return result;
                }
            }
            else if (!file.isSymbolicLink())
            {
                if (depth < limits.maxDepth)
                    pending.push_back ({ file, depth + 1 });
                else
                    result.stoppedAtLimit = true;
            }
        }
    }

    return result;
}
} // namespace FolderScan
