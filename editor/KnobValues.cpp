#include "KnobValues.h"

#include <cmath>

#include "../files/NumberText.h"

namespace
{
// In velocity mode a slow drag of ten pixels moves a knob by about a fifth of a percent of its
// range, against four percent in the usual mode.
constexpr double fineSensitivity = 1.0;
constexpr double percent = 100.0;

bool isPan (const KickParamInfo& info)
{
    return juce::String (info.id) == "pan";
}

/** The number with a plus sign for positive values of a parameter that also goes negative. */
juce::String signedNumber (const KickParamInfo& info, double value, int decimals)
{
    const auto text = juce::String (value, decimals);
    return info.minimum < 0.0 && value > 0.0 && text.getDoubleValue() != 0.0 ? "+" + text : text;
}

juce::String panText (double value)
{
    const auto share = juce::roundToInt (value * percent);

    if (share == 0)
        return "C";

    return juce::String (share < 0 ? "L " : "R ") + juce::String (std::abs (share)) + " %";
}

double panFrom (const juce::String& text)
{
    const auto trimmed = text.trim().toUpperCase();
    const auto side = trimmed.substring (0, 1);

    if (side == "C")
        return 0.0;

    const auto number = std::abs (NumberText::toDouble (trimmed.trimCharactersAtStart ("LR "))) / percent;

    if (side == "L")
        return -number;

    if (side == "R")
        return number;

    return NumberText::toDouble (trimmed) / percent;
}
} // namespace

namespace KnobValues
{
juce::String textFor (const KickParamInfo& info, double value)
{
    const juce::String unit (info.unit);

    if (isPan (info))
        return panText (value);

    if (unit == "dB")
        return signedNumber (info, value, 1) + " dB";

    if (unit == "semitones")
        return signedNumber (info, value, 2) + " st";

    if (unit == "cents")
        return signedNumber (info, value, 1) + " ct";

    if (unit == "ms")
        return juce::String (value, 1) + " ms";

    if (unit == "x")
        return juce::String (value, 2) + "x";

    return info.valueToText (value);
}

double valueFrom (const KickParamInfo& info, const juce::String& text)
{
    if (isPan (info))
        return panFrom (text);

    return NumberText::toDouble (text.trim());
}

void setUp (juce::Slider& knob, const KickParamInfo& info)
{
    knob.textFromValueFunction = [&info] (double value) { return textFor (info, value); };
    knob.valueFromTextFunction = [&info] (const juce::String& text) { return valueFrom (info, text); };
    knob.setDoubleClickReturnValue (true, info.defaultValue);
    knob.setVelocityModeParameters (fineSensitivity, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    knob.setTextBoxIsEditable (true);
    knob.updateText();
}
} // namespace KnobValues
