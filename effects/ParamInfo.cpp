/*
 * Turns a parameter's value into display text according to its row's display kind, and lists the
 * texts of a choice row by calling its naming function for each whole value.
 */
#include "ParamInfo.h"

namespace
{
constexpr int octaveOfNoteZero = -2;

juce::String noteNameOf (int note)
{
    static const char* const pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Note 61 gives 61 % 12 = 1 and 61 / 12 - 2 = 3, so "C#3". The note must not be negative, or
    // the table index would be too.
    return juce::String (pitchClasses[note % 12]) + juce::String (note / 12 + octaveOfNoteZero);
}
} // namespace

juce::StringArray ParamInfo::choiceNames() const
{
    juce::StringArray names;

    if (isChoice() && choiceName != nullptr)
        for (auto value = (int) minimum; value <= (int) maximum; ++value)
            names.add (choiceName (value));

    return names;
}

juce::String ParamInfo::valueToText (double value) const
{
    switch (display)
    {
        case Display::onOff: return value >= 0.5 ? "On" : "Off";
        // Rounding comes first, then the row's range bounds the note before it indexes the name
        // table.
        case Display::noteName: return noteNameOf (clampWhole (juce::roundToInt (value)));
        case Display::choice: return choiceName != nullptr ? choiceName (juce::roundToInt (value)) : juce::String();
        case Display::decimal: break;
    }

    // As a knob writes its value: digits after the point, or a whole number when there are none.
    return decimalPlaces > 0 ? juce::String (value, decimalPlaces) : juce::String (juce::roundToInt (value));
}
