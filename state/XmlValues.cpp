/*
 * Reads and writes the numbers and flags that XML attributes hold as text. Floats are read by
 * number(), whose result plausible() replaces and clamped() pulls in when it is out of range;
 * whole numbers and flags go through parseInteger(). Nothing is kept between calls, so their order
 * is free.
 */
#include "XmlValues.h"

#include <cmath>
#include <limits>

#include "../files/NumberText.h"

namespace XmlValues
{
const juce::XmlElement* firstChild (const juce::XmlElement& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName() == name)
            return child;

    return nullptr;
}

// The pointers belong to parent and are valid only while it keeps those children.
juce::Array<const juce::XmlElement*> children (const juce::XmlElement& parent, const juce::String& name)
{
    juce::Array<const juce::XmlElement*> result;

    for (const auto* child : parent.getChildIterator())
        if (child->getTagName() == name)
            result.add (child);

    return result;
}

void setNumber (juce::XmlElement& element, const char* name, float value)
{
    element.setAttribute (name, (double) value);
}

void setInteger (juce::XmlElement& element, const char* name, int value)
{
    element.setAttribute (name, value);
}

float number (const juce::XmlElement& element, const char* name, float fallback)
{
    if (!element.hasAttribute (name))
        return fallback;

    const auto value = NumberText::toDouble (element.getStringAttribute (name));
    // The range is tested as a double, because casting a value beyond float's range is undefined:
    // 1e39 gives the fallback.
    const auto fitsFloat = std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
    return fitsFloat ? (float) value : fallback;
}

float plausible (const juce::XmlElement& element, const char* name, float fallback, float lo, float hi)
{
    const auto value = number (element, name, fallback);
    return lo <= value && value <= hi ? value : fallback;
}

float clamped (const juce::XmlElement& element, const char* name, float fallback, float lo, float hi)
{
    return juce::jlimit (lo, hi, number (element, name, fallback));
}

int parseInteger (const juce::String& text)
{
    // One past the largest int, so "-2147483648" is read exactly while "2147483648" ends as
    // 2147483647.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;

    // Capping after each digit keeps the product within 64 bits however long the text is.
    for (; p.isDigit(); ++p)
        magnitude = std::min (limit, magnitude * 10 + (juce::int64) (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               value);
}

int integer (const juce::XmlElement& element, const char* name, int fallback)
{
    if (!element.hasAttribute (name))
        return fallback;

    // An attribute that is present but holds no digits gives 0, not the fallback.
    return parseInteger (element.getStringAttribute (name));
}

bool flag (const juce::XmlElement& element, const char* name, bool fallback)
{
    return integer (element, name, fallback ? 1 : 0) != 0;
}
} // namespace XmlValues
