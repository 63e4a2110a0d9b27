#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/KickHostParameter.h"

/** Ties a knob or a switch of the editor to its host parameter: a knob drag is one gesture with
    every move reported, any other change (a click, a double-click reset, typed text) is a gesture
    of its own, and the control follows changes from elsewhere (host automation, MIDI
    controllers) when it is told to. */
namespace HostParameterLink
{
/** Sets the knob's drag and value callbacks; the knob's range stays as it is. */
void linkKnob (juce::Slider& knob, KickHostParameter& parameter);

/** Sets the switch's click callback; the switch toggles on click. */
void linkSwitch (juce::Button& button, KickHostParameter& parameter);

/** Shows the parameter's value on the knob, unless the mouse holds the knob. */
void follow (juce::Slider& knob, const KickHostParameter& parameter);

/** Shows the parameter's value on the switch. */
void follow (juce::Button& button, const KickHostParameter& parameter);
} // namespace HostParameterLink
