#include "ThudcraftAudioProcessorEditor.h"

#include "../files/SettingsFiles.h"
#include "Palette.h"

ThudcraftAudioProcessorEditor::ThudcraftAudioProcessorEditor (ThudcraftAudioProcessor& owner) : juce::AudioProcessorEditor (owner)
{
    setLookAndFeel (&lookAndFeel);
    uiScale = SettingsFiles::readUiScale();

    content = std::make_unique<ThudcraftEditorContent> (owner);
    content->onScaleChanged = [this] (float scale)
    {
        uiScale = scale;
        applyScale();
    };
    content->onLayoutChanged = [this] { applyScale(); };
    addAndMakeVisible (*content);

    if (!SettingsFiles::isSplashShown())
    {
        splash = std::make_unique<SplashOverlay>();
        addAndMakeVisible (*splash);
        SettingsFiles::markSplashShown();
    }

    setResizable (false, false);
    applyScale();
}

ThudcraftAudioProcessorEditor::~ThudcraftAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
    splash = nullptr;
    content = nullptr;
}

void ThudcraftAudioProcessorEditor::applyScale()
{
    content->setTransform (juce::AffineTransform::scale (uiScale));
    setSize (juce::roundToInt (std::round ((float) designWidth * uiScale)),
             juce::roundToInt (std::round ((float) content->designHeightNow() * uiScale)));
}

void ThudcraftAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void ThudcraftAudioProcessorEditor::resized()
{
    content->setBounds (0, 0, designWidth, content->designHeightNow());

    if (splash != nullptr)
        splash->setBounds (getLocalBounds());
}

juce::AudioProcessorEditor* ThudcraftAudioProcessorEditor::create (ThudcraftAudioProcessor& owner)
{
    return new ThudcraftAudioProcessorEditor (owner);
}
