#pragma once

#include <memory>

#include <juce_core/juce_core.h>

/** The one way Thudcraft parses a kick document (a preset file or a host's state block), whatever
    its source: a library folder, a shared download or a project file may hold anything.

    Before JUCE's parser sees the text, it is refused when it is larger than a kick can be, nests
    deeper than a kick does (the parser recurses once per level), holds more elements than a kick
    has, or declares a document type or entities, which could name any file to read. Processing
    instructions are dropped: the parser can loop forever on one followed by text inside an
    element, and a kick needs none. */
namespace GuardedXmlParser
{
/** A kick's document is a few kilobytes with a few hundred elements, six levels deep. */
constexpr size_t maxTextBytes = 1 << 20;
constexpr int maxDepth = 16;
constexpr int maxElements = 4096;

/** The document's root element, or nullptr when the text is refused or is not XML. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** Parses text from bytes, decoded as a text file is: UTF-8 when it is valid, otherwise
    Windows-1252, so that a damaged byte costs one character and a broken sequence never reaches
    JUCE, whose strings would read past the end of it. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t numBytes);

/** Parses a file's text. Only a regular file within maxTextBytes is opened (never a FIFO, a
    device or a link to one), and no more than that is read even when it grows meanwhile.
    nullptr when the file is refused, unreadable or not XML. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
} // namespace GuardedXmlParser
