#pragma once

#include <juce_core/juce_core.h>

/** Reading and writing the scalar attributes of the state document. */
namespace XmlValues
{
/** The widest gain and the widest pan or mix the reader takes where it applies no clamping:
    +100 dB is a factor of 100000, ten is ten times past full left, right or wet. No control sets
    such values, and far beyond them the audio overflows. */
constexpr float maxPlausibleGainDb = 100.0f;
constexpr float maxPlausibleBalance = 10.0f;

/** The first child element whose tag is exactly name (JUCE's own lookup ignores case), or nullptr. */
[[nodiscard]] const juce::XmlElement* firstChild (const juce::XmlElement& parent, const juce::String& name);

/** The child elements whose tag is exactly name, in document order. */
[[nodiscard]] juce::Array<const juce::XmlElement*> children (const juce::XmlElement& parent, const juce::String& name);

/** Writes a float as the text of its value widened to double ("150.0", "0.100000001490116"). */
void setNumber (juce::XmlElement& element, const char* name, float value);

/** Writes an integer, or a flag as "0" or "1". */
void setInteger (juce::XmlElement& element, const char* name, int value);

/** A number attribute, or fallback when it is absent. Text that is not a number reads as 0;
    an infinite, NaN or beyond-float value reads as fallback, so no preset can feed them into the audio. */
[[nodiscard]] float number (const juce::XmlElement& element, const char* name, float fallback);

/** A number attribute, or fallback when it is absent or lies outside lo..hi. For the numbers the
    reader takes unclamped: a value far beyond anything a control sets, which the audio could not
    carry, reads as invalid. */
[[nodiscard]] float plausible (const juce::XmlElement& element, const char* name, float fallback, float lo, float hi);

/** A number attribute, or fallback when it is absent, clamped to lo..hi. */
[[nodiscard]] float clamped (const juce::XmlElement& element, const char* name, float fallback, float lo, float hi);

/** A decimal integer: leading white space, an optional sign, then digits up to the first other
    character (0 when there are none). Values beyond the int range saturate. */
[[nodiscard]] int parseInteger (const juce::String& text);

/** An integer attribute, or fallback when it is absent. */
[[nodiscard]] int integer (const juce::XmlElement& element, const char* name, int fallback);

/** A flag attribute: an integer other than 0 is true. */
[[nodiscard]] bool flag (const juce::XmlElement& element, const char* name, bool fallback);
} // namespace XmlValues
