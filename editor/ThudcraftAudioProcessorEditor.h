#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "SplashOverlay.h"
#include "ThudcraftEditorContent.h"
#include "ThudcraftLookAndFeel.h"

/** The plug-in window: the content, laid out at its design size and scaled as a whole by the
    display scale of "ui_scale.txt", and on the very first opening the splash above it. */
class ThudcraftAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = ThudcraftEditorContent::designWidth;
    static constexpr int designHeight = ThudcraftEditorContent::designHeight;

    explicit ThudcraftAudioProcessorEditor (ThudcraftAudioProcessor& processor);
    ~ThudcraftAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Scales the content and sizes the window to the scaled design size. */
    void applyScale();

    [[nodiscard]] ThudcraftEditorContent& getContent() noexcept { return *content; }
    [[nodiscard]] SplashOverlay* getSplash() noexcept { return splash.get(); }
    [[nodiscard]] float getUiScale() const noexcept { return uiScale; }

    /** Makes the editor for a processor; handed to the processor by the plug-in entry point. */
    static juce::AudioProcessorEditor* create (ThudcraftAudioProcessor& processor);

private:
    ThudcraftLookAndFeel lookAndFeel;
    std::unique_ptr<ThudcraftEditorContent> content;
    std::unique_ptr<SplashOverlay> splash;
    float uiScale = 1.0f;
    juce::TooltipWindow tooltips{ this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThudcraftAudioProcessorEditor)
};
