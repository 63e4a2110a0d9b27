#include "GuardedXmlParser.h"

#include <string>

#include "../files/RegularFiles.h"

namespace GuardedXmlParser
{
namespace
{
/** The text without its processing instructions ("<?...?>"), the XML declaration among them. */
std::string withoutProcessingInstructions (const std::string& text)
{
    std::string result;
    result.reserve (text.size());
    size_t from = 0;

    for (auto start = text.find ("<?"); start != std::string::npos; start = text.find ("<?", from))
    {
        const auto end = text.find ("?>", start + 2);

        // One that never ends runs to the end of the text, which the parser handles.
        if (end == std::string::npos)
            break;

        result.append (text, from, start - from);
        from = end + 2;
    }

    result.append (text, from, std::string::npos);
    return result;
}

bool startsAt (const std::string& text, size_t position, const char* prefix)
{
    return text.compare (position, std::char_traits<char>::length (prefix), prefix) == 0;
}

/** The position of the '>' closing the tag that starts at position, skipping quoted values. */
size_t endOfTag (const std::string& text, size_t position)
{
    char quote = 0;

    for (; position < text.size(); ++position)
    {
        const auto c = text[position];

        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return position;
    }

    return std::string::npos;
}

/** The shape of the markup: false when it declares anything, nests too deep or holds too many
    elements. What it cannot make sense of is left for the parser to refuse. */
bool hasKickShape (const std::string& text)
{
    int depth = 0;
    int elements = 0;

    for (auto position = text.find ('<'); position != std::string::npos; position = text.find ('<', position))
    {
        size_t end = std::string::npos;

        if (startsAt (text, position, "<!--"))
            end = text.find ("-->", position);
        else if (startsAt (text, position, "<![CDATA["))
            end = text.find ("]]>", position);
        else if (startsAt (text, position, "<!"))
            return false; // a document type, an entity or another declaration
        else
        {
            end = endOfTag (text, position);

            if (startsAt (text, position, "</"))
                --depth;
            else if (++elements > maxElements)
                return false;
            else if (end != std::string::npos && text[end - 1] != '/' && ++depth > maxDepth)
                return false;
        }

        if (end == std::string::npos)
            return true;

        position = end + 1;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxTextBytes)
        return nullptr;

    const auto cleaned = withoutProcessingInstructions (text.toStdString());

    if (!hasKickShape (cleaned))
        return nullptr;

    return juce::XmlDocument::parse (juce::String::fromUTF8 (cleaned.data(), (int) cleaned.size()));
}

std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t numBytes)
{
    if (numBytes > maxTextBytes)
        return nullptr;

    return parse (juce::String::createStringFromData (data, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    if (!RegularFiles::isWithinSize (file, (juce::int64) maxTextBytes))
        return nullptr;

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;

    if (!in.openedOk() || in.readIntoMemoryBlock (bytes, (ssize_t) maxTextBytes + 1) > maxTextBytes)
        return nullptr;

    return parseBytes (bytes.getData(), bytes.getSize());
}
} // namespace GuardedXmlParser
