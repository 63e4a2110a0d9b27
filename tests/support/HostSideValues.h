#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace test
{
/** The parameter values a host holds for a processor when all it knows is what the processor
    told it: JUCE's LV2 wrapper listens on the processor this way and sends the host (as
    patch:Set) the value of every parameter it was told of, and nothing else. Starts from the
    values the parameters have when it is made. */
class HostSideValues final : private juce::AudioProcessorListener
{
public:
    explicit HostSideValues (juce::AudioProcessor& processor);
    ~HostSideValues() override;

    /** "layer0_gainDb: host 0.5 kick 0.4" for every parameter whose value the host holds is not
        the processor's own; empty when the host is up to date. */
    [[nodiscard]] std::vector<juce::String> staleValues() const;

    /** How many parameters the host was told of. */
    [[nodiscard]] int toldCount() const;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::vector<float> values;
    std::vector<bool> told;
};
} // namespace test
