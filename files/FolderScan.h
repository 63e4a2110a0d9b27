#pragma once

#include <functional>

#include <juce_core/juce_core.h>

/** A bounded search through a folder tree, for folders the user fills with anything: it never
    enters a folder reached through a symbolic link (so a link loop or a link to "/" is not
    followed), stops below a depth limit and after a number of entries, and says when it stopped
    at a limit. Folders are visited breadth first, so a shallow match is found before a deep one.
    Hidden entries are included. */
namespace FolderScan
{
constexpr int defaultMaxDepth = 8;
constexpr int defaultMaxEntries = 20000;

/** How far a search may go. Depth 0 is the folder's own children. */
struct Limits
{
    int maxDepth = defaultMaxDepth;
    int maxEntries = defaultMaxEntries;
};

/** What a search found. */
struct Result
{
    juce::File match;            // the empty path when nothing matched
    bool stoppedAtLimit = false; // part of the tree was left unsearched

    [[nodiscard]] bool found() const { return match != juce::File(); }
};

/** The first file (not folder) below the folder for which matches returns true. Searching a
    path that is not a directory finds nothing. */
[[nodiscard]] Result findFile (const juce::File& folder, const std::function<bool (const juce::File&)>& matches,
                               Limits limits = {});
} // namespace FolderScan
