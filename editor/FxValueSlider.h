#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal slider of an effect slot with its value text on the right, drawn in a font of
    a given height instead of the look and feel's default one for labels, which is too tall for
    the slot's rows. */
class FxValueSlider final : public juce::Slider
{
public:
    FxValueSlider (float valueFontHeight, int textBoxWidth, int textBoxHeight);

    /** The label the slider shows its value in, or nullptr while it has none. */
    [[nodiscard]] juce::Label* getValueBox() const;

    void lookAndFeelChanged() override;

private:
    const float valueFontHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxValueSlider)
};
