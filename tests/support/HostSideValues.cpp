/*
 * Mirrors a processor's parameters as a listener sees them, then compares the mirror with the live
 * values. A change the processor makes without notifying its listeners leaves the mirror behind,
 * and that difference is what the class reports.
 */
#include "HostSideValues.h"

namespace test
{
HostSideValues::HostSideValues (juce::AudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    told.assign (values.size(), false);
    // Registered last, so a callback finds both vectors at full size.
    processor.addListener (this);
}

HostSideValues::~HostSideValues()
{
    processor.removeListener (this);
}

void HostSideValues::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (!juce::isPositiveAndBelow (parameterIndex, (int) values.size()))
        return;

    // Marks the parameter even when the value is unchanged; being told twice still counts once in
    // toldCount.
    values[(size_t) parameterIndex] = newValue;
    told[(size_t) parameterIndex] = true;
}

std::vector<juce::String> HostSideValues::staleValues() const
{
    std::vector<juce::String> stale;
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) values.size(); ++i)
    {
        const auto kick = parameters[i]->getValue();

        // Compared exactly, since the callback should deliver the very value the parameter holds.
        if (values[(size_t) i] != kick)
        {
            const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameters[i]);
            const auto id = withId != nullptr ? withId->paramID : juce::String (i);
            stale.push_back (id + ": host " + juce::String (values[(size_t) i]) + " kick " + juce::String (kick));
        }
    }

    return stale;
}

int HostSideValues::toldCount() const
{
    return (int) std::count (told.begin(), told.end(), true);
}
} // namespace test
