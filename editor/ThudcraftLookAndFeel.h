#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's one look and feel: JUCE's dark scheme with the palette's colours, a preferred
    typeface for labels, buttons and combo boxes, and our own button, combo box and knob drawing.
    Everything else is drawn by LookAndFeel_V4 unchanged. */
class ThudcraftLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    ThudcraftLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

    /** The font with the first installed family of "Inter", "Segoe UI" and "Helvetica Neue";
        unchanged when none is installed. */
    [[nodiscard]] static juce::Font withPreferredTypeface (juce::Font font);

    /** The first of the candidate families found among installed ones, or an empty string. */
    [[nodiscard]] static juce::String preferredTypefaceName (const juce::StringArray& installedFamilies);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThudcraftLookAndFeel)
};
