#pragma once

#include <algorithm>

#include <juce_core/juce_core.h>

/** What one parameter of the kick is: its identifier, the name and unit shown for it, its range,
    default and step, and how its value is written as text. Layer, master, effect and session
    parameters all have one row of this type in a constant table (KickParamInfo.h for the layers,
    the master and the session, EffectParamInfo.h for the effects); the knobs, sliders, the state
    reader and the engine and effects take every range and default from their rows.

    Where the state reader, the engine or an effect clamps a parameter, it clamps to this range.
    Numbers are doubles, as the knobs hold them; the engine's float fields take them converted to
    float. The tables are constant, so the audio thread may read them.
*/
struct ParamInfo
{
    /** How a value is written as text. */
    enum class Display
    {
        decimal,  ///< the number with decimalPlaces digits after the point, as a knob shows it: "-3.50"
        onOff,    ///< "On" for a value of one half or more, else "Off"
        noteName, ///< a MIDI note with sharps and octave = note / 12 - 2: "C3" for 60
        choice    ///< one of the whole values minimum..maximum, named by choiceName: "Bandpass"
    };

    /** The name of a choice: the whole value it stands for gives its text. */
    using ChoiceName = juce::String (*) (int value);

    /** Stable and lower camel case: stored documents and host parameter ids are built from it. */
    const char* id;
    const char* name;
    double minimum, maximum, defaultValue;

    /** The control's interval; 0 for a parameter set by dragging, without steps. */
    double step;
    const char* unit;
    Display display;
    int decimalPlaces;

    /** The text of each choice, for Display::choice only. */
    ChoiceName choiceName = nullptr;

    /** The lowest and highest value as the engine's floats. */
    [[nodiscard]] constexpr float minimumFloat() const noexcept { return (float) minimum; }
    [[nodiscard]] constexpr float maximumFloat() const noexcept { return (float) maximum; }
    [[nodiscard]] constexpr float defaultFloat() const noexcept { return (float) defaultValue; }

    /** The value limited to the range, in the float precision the engine stores. */
    [[nodiscard]] constexpr float clamp (float value) const noexcept
    {
        return std::clamp (value, minimumFloat(), maximumFloat());
    }

    /** A whole-number value (a MIDI channel or note) limited to the range. */
    [[nodiscard]] constexpr int clampWhole (int value) const noexcept { return std::clamp (value, (int) minimum, (int) maximum); }

    /** Whether the value is one of a list of named choices. */
    [[nodiscard]] constexpr bool isChoice() const noexcept { return display == Display::choice; }

    /** The names of the choices from the minimum up; empty for a parameter without choices. */
    [[nodiscard]] juce::StringArray choiceNames() const;

    /** The value as text, without the unit: "-3.50", "On", "C3", "Lowpass". */
    [[nodiscard]] juce::String valueToText (double value) const;
};
