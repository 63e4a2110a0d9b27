#include "ThudcraftAudioProcessorEditor.h"

#include "Palette.h"

ThudcraftAudioProcessorEditor::ThudcraftAudioProcessorEditor (ThudcraftAudioProcessor& owner) : juce::AudioProcessorEditor (owner)
{
    setSize (designWidth, designHeight);
}

void ThudcraftAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

juce::AudioProcessorEditor* ThudcraftAudioProcessorEditor::create (ThudcraftAudioProcessor& owner)
{
    return new ThudcraftAudioProcessorEditor (owner);
}
