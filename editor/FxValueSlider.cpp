#include "FxValueSlider.h"

FxValueSlider::FxValueSlider (float fontHeight, int textBoxWidth, int textBoxHeight) : valueFontHeight (fontHeight)
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
}

juce::Label* FxValueSlider::getValueBox() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

void FxValueSlider::lookAndFeelChanged()
{
    // The slider makes a new value label whenever its look and feel, colours or text box style
    // change, so the font is set again each time.
    juce::Slider::lookAndFeelChanged();

    if (auto* box = getValueBox())
        box->setFont (juce::Font (valueFontHeight));
}
