/*
 * Connects a knob or button to a host parameter in both directions. User changes reach the
 * parameter through callbacks, while follow() sets the control without notification, so a followed
 * value does not come back as an edit.
 */
#include "HostParameterLink.h"

namespace HostParameterLink
{
void linkKnob (juce::Slider& knob, KickHostParameter& parameter)
{
    knob.onDragStart = [&parameter] { parameter.beginUserGesture(); };
    knob.onDragEnd = [&parameter] { parameter.endUserGesture(); };
    knob.onValueChange = [&knob, &parameter] { parameter.setFromUser ((float) knob.getValue()); };
}

void linkSwitch (juce::Button& button, KickHostParameter& parameter)
{
    button.setClickingTogglesState (true);
    button.onClick = [&button, &parameter] { parameter.setFromUser (button.getToggleState() ? 1.0f : 0.0f); };
}

void follow (juce::Slider& knob, const KickHostParameter& parameter)
{
    if (knob.isMouseButtonDown())
        return;

    knob.setValue (parameter.plainValue(), juce::dontSendNotification);
}

void follow (juce::Button& button, const KickHostParameter& parameter)
{
    // A plain value of 0.5 already shows as on, 0.49 as off.
    button.setToggleState (parameter.plainValue() >= 0.5f, juce::dontSendNotification);
}
} // namespace HostParameterLink
