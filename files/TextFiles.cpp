#include "TextFiles.h"

#include "FileReplacement.h"

namespace TextFiles
{
namespace
{
constexpr juce::juce_wchar byteOrderMark = 0xfeff;

/** The whole content of a file, or no value when it cannot be opened. JUCE removes the byte-order
    mark of the file's encoding; one that is left (a second mark, or one in another encoding) is
    not text of the first entry either, and would not survive a rewrite as UTF-8. */
std::optional<juce::String> readWhole (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (!in.openedOk())
        return std::nullopt;

    return in.readEntireStreamAsString().trimCharactersAtStart (juce::String::charToString (byteOrderMark));
}

void removeBlankEntries (juce::StringArray& entries)
{
    for (int i = entries.size(); --i >= 0;)
        if (entries[i].trim().isEmpty())
            entries.remove (i);
}
} // namespace

juce::String readTrimmed (const juce::File& file)
{
    if (!file.existsAsFile())
        return {};

    return readWhole (file).value_or (juce::String()).trim();
}

std::optional<juce::StringArray> readEntries (const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::StringArray();

    const auto text = readWhole (file);

    if (!text.has_value())
        return std::nullopt;

    juce::StringArray entries;
    entries.addLines (*text);
    removeBlankEntries (entries);
    return entries;
}

bool holdsLineEnd (const juce::String& text)
{
    return text.containsAnyOf ("\r\n");
}

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    return bytes.writeText (text, false, false, lineEnd)
           && FileReplacement::replaceWithData (target, bytes.getData(), bytes.getDataSize());
}

bool replaceWithEntries (const juce::File& target, const juce::StringArray& entries)
{
    return replaceWithText (target, entries.joinIntoString ("\n"));
}
} // namespace TextFiles
