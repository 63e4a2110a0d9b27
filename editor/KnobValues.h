#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/KickParamInfo.h"

/** How a knob shows and takes its value: the number with its unit ("-3.5 dB", "+2.00 st",
    "-12.0 ct", "15.0 ms", "L 50 %", "1.25x"), a double-click back to the parameter's default,
    finer moves while Shift is held, and a click on the value to type one, with or without its
    unit. */
namespace KnobValues
{
/** Sets a knob up for a parameter: its text, its parsing, its default and its fine mode. */
void setUp (juce::Slider& knob, const KickParamInfo& info);

/** A value as the knob writes it, with its unit. */
[[nodiscard]] juce::String textFor (const KickParamInfo& info, double value);

/** A typed value: the number at its start (a pan also as "L 30", "R 30" or "C"). */
[[nodiscard]] double valueFrom (const KickParamInfo& info, const juce::String& text);
} // namespace KnobValues
