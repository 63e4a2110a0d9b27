#pragma once

#include <juce_core/juce_core.h>

/** Numbers read from text that comes from outside: presets, host projects, settings, typed values
    and the command line. */
namespace NumberText
{
/** The number at the start of the text, read as juce::String::getDoubleValue() reads it (white
    space, a sign, digits with one point, an exponent; 0 when there is none), but with exponents of
    any length: JUCE's own reading overflows an int on one of ten digits or more. An exponent beyond
    any double's range gives infinity or zero as it would. */
[[nodiscard]] double toDouble (const juce::String& text);
} // namespace NumberText
