#include <gtest/gtest.h>

#include <limits>

#include "files/NumberText.h"

TEST (NumberText, ReadsAsJuceDoesAndTakesExponentsOfAnyLength)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* text;
        double expected;
    };

    // Without a leading number the result is 0, and "3e" ignores its bare exponent mark. Huge
    // exponents saturate to signed infinity or to zero.
    const Case cases[] = {
        { "48000", 48000.0 },
        { "  -2.5 dB", -2.5 },
        { "+0.125", 0.125 },
        { "1e3", 1000.0 },
        { "2E+10", 2.0e10 },
        { "5e-3", 0.005 },
        { "3e", 3.0 },
        { "7e0000000000002", 700.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "1e5555555555", inf },
        { "-4.5e123456789012345", -inf },
        { "1e-99999999999", 0.0 },
        { "45555555555555555555555555E5555555555555555555555555808p", inf },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (NumberText::toDouble (c.text), c.expected);
    }
}
