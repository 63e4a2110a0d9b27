#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** Whole-file text reads and writes shared by the settings folder and the library folder.

    Files are UTF-8 without a byte-order mark, with CR LF between lines. A write goes into a hidden
    temporary file beside the target, which then replaces the target, so a reader never sees a
    half-written file and a failed write leaves the old file as it was. */
namespace TextFiles
{
/** The line end written between entries. */
inline constexpr const char* lineEnd = "\r\n";

/** The whole text of a file, trimmed at both ends; empty when it is not a readable file. */
[[nodiscard]] juce::String readTrimmed (const juce::File& file);

/** The lines of a file (LF, CR LF and lone CR all end a line), without the lines that hold only
    white space. Entries are not trimmed. Empty when the file does not exist as a file; no value
    when it exists but cannot be read, so that a caller never rewrites a list it could not read. */
[[nodiscard]] std::optional<juce::StringArray> readEntries (const juce::File& file);

/** True when the text holds a line end, which would split one entry into several. */
[[nodiscard]] bool holdsLineEnd (const juce::String& text);

/** Creates the target's folder and replaces the target with the text through a temporary file.
    Returns false, leaving any old file untouched, when the folder, the temporary file or the
    replacement fails. */
bool replaceWithText (const juce::File& target, const juce::String& text);

/** Replaces the target with the entries, one a line, with no line end after the last. */
bool replaceWithEntries (const juce::File& target, const juce::StringArray& entries);
} // namespace TextFiles
