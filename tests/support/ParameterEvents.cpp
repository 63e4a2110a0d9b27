/*
 * Listens to every parameter of a processor and logs each callback as one line of text. Listeners
 * are added on construction and removed on destruction, so the processor must outlive the
 * recorder. Words are separated by single spaces, and the filter relies on that layout.
 */
#include "ParameterEvents.h"

namespace test
{
ParameterEvents::ParameterEvents (juce::AudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

ParameterEvents::~ParameterEvents()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

juce::String ParameterEvents::idOf (int parameterIndex) const
{
    // A parameter without a string id is logged under its index.
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[parameterIndex]))
        return withId->paramID;

    return juce::String (parameterIndex);
}

void ParameterEvents::parameterValueChanged (int parameterIndex, float newValue)
{
    recorded.push_back ("value " + idOf (parameterIndex) + " " + juce::String (newValue, 4));
}

void ParameterEvents::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    recorded.push_back ((gestureIsStarting ? "begin " : "end ") + idOf (parameterIndex));
}

std::vector<juce::String> ParameterEvents::eventsFor (const juce::String& parameterId) const
{
    std::vector<juce::String> result;

    // The id is the text between the first and second space. A gesture line has no second space,
    // and then the rest of the line is the id.
    for (const auto& event : recorded)
        if (event.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false) == parameterId)
            result.push_back (event);

    return result;
}
} // namespace test
