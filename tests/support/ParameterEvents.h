#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace test
{
/** Records what a host would hear from a processor's parameters: gesture starts and ends and
    value changes, in order, as "begin master_pitchSemi", "value master_pitchSemi 0.75", "end
    master_pitchSemi". */
class ParameterEvents final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterEvents (juce::AudioProcessor& processor);
    ~ParameterEvents() override;

    [[nodiscard]] const std::vector<juce::String>& events() const noexcept { return recorded; }
    [[nodiscard]] std::vector<juce::String> eventsFor (const juce::String& parameterId) const;
    void clear() { recorded.clear(); }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    [[nodiscard]] juce::String idOf (int parameterIndex) const;

    juce::AudioProcessor& processor;
    std::vector<juce::String> recorded;
};
} // namespace test
