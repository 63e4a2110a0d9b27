#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../engine/ThudcraftAudioProcessor.h"

/** The plug-in window's content, at the design size of 1200 x 1136. */
class ThudcraftAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 1136;

    explicit ThudcraftAudioProcessorEditor (ThudcraftAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

    /** Makes the editor for a processor; handed to the processor by the plug-in entry point. */
    static juce::AudioProcessorEditor* create (ThudcraftAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThudcraftAudioProcessorEditor)
};
