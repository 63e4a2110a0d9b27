#pragma once

#include <juce_core/juce_core.h>

/** How one parameter of one effect type is shown and what it defaults to. */
struct EffectParamInfo
{
    juce::String name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    juce::String unit;
    bool isChoice = false;
    juce::StringArray choices;
};

/** The descriptor of parameter index of type; an empty one (no name, range 0..1, default 0)
    for a type or index without a parameter. */
[[nodiscard]] EffectParamInfo getEffectParamInfo (int type, int index);
