#include "NumberText.h"

#include <string>

namespace NumberText
{
namespace
{
// Far beyond a double's range (about 10^308), and far within an int's.
constexpr std::size_t maxExponentDigits = 5;

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** The text with every exponent of more digits than maxExponentDigits (leading zeros aside) cut
    to that many nines, which reads as the same infinity or zero. */
std::string withBoundedExponents (const std::string& text)
{
    std::string bounded;
    std::size_t i = 0;

    while (i < text.size())
    {
        const auto c = text[i++];
        bounded += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            bounded += text[i++];

        const auto digitsStart = i;

        while (i < text.size() && isDigit (text[i]))
            ++i;

        auto digits = text.substr (digitsStart, i - digitsStart);
        const auto significant = digits.find_first_not_of ('0');

        if (significant != std::string::npos && digits.size() - significant > maxExponentDigits)
            digits.assign (maxExponentDigits, '9');

        bounded += digits;
    }

    return bounded;
}
} // namespace

double toDouble (const juce::String& text)
{
    if (!text.containsAnyOf ("eE"))
        return text.getDoubleValue();

    const auto bounded = withBoundedExponents (text.toStdString());
    return juce::String::fromUTF8 (bounded.data(), (int) bounded.size()).getDoubleValue();
}
} // namespace NumberText
