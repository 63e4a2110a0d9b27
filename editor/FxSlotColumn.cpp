#include "FxSlotColumn.h"

#include <algorithm>

#include "../effects/EffectParamInfo.h"
#include "Palette.h"

namespace
{
constexpr int headerLineHeight = 20;
constexpr int moveButtonWidth = 26;
constexpr int moveButtonGap = 2;
constexpr int onButtonWidth = 32;
constexpr int onButtonGap = 3;
constexpr int mixLineGap = 3;
constexpr int mixLineHeight = 17;
constexpr int mixLabelWidth = 26;
constexpr int paramAreaGap = 4;
constexpr int minParamRowHeight = 13;
constexpr int maxParamLabelHeight = 11;
constexpr int mixTextBoxWidth = 40;
constexpr int mixTextBoxHeight = 16;
constexpr int paramTextBoxWidth = 38;
constexpr int paramTextBoxHeight = 14;

constexpr float mixLabelFontHeight = 10.0f;
constexpr float paramLabelFontHeight = 9.0f;
constexpr double controlInterval = 0.01;
constexpr juce::uint8 paramTrackAlpha = 140;

/** The item id a choice control shows for a stored value: the nearest choice, the first for
    negative values. */
int choiceItemId (float value, int numChoices)
{
    const auto rounded = juce::roundToInt (value);
    return rounded >= 0 ? std::min (rounded, numChoices - 1) + 1 : 1;
}

void styleTextBox (juce::Slider& slider, int width, int height)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, width, height);
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::textDim);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}
} // namespace

FxSlotColumn::FxSlotColumn (FxChain& chainToEdit, int index, juce::Colour slotColour) :
    chain (chainToEdit), slotIndex (index), colour (slotColour)
{
    setUpHeaderControls();
    setUpMixControls();
    rebuildParamControls();
    refresh();
}

void FxSlotColumn::setUpHeaderControls()
{
    for (int type = 0; type < numEffectTypes; ++type)
        typeBox.addItem (effectTypeName (type), type + 1);

    typeBox.onChange = [this] { chooseType (typeBox.getSelectedId() - 1); };

    onButton.setClickingTogglesState (true);
    onButton.setColour (juce::TextButton::buttonOnColourId, colour);
    onButton.onClick = [this] { chain.setSlotEnabled (slotIndex, onButton.getToggleState()); };

    moveLeftButton.onClick = [this] { requestMove (-1); };
    moveRightButton.onClick = [this] { requestMove (1); };

    addAndMakeVisible (typeBox);
    addAndMakeVisible (onButton);
    addAndMakeVisible (moveLeftButton);
    addAndMakeVisible (moveRightButton);
}

void FxSlotColumn::setUpMixControls()
{
    mixLabel.setFont (juce::Font (mixLabelFontHeight));
    mixLabel.setColour (juce::Label::textColourId, Palette::textDim);

    styleTextBox (mixSlider, mixTextBoxWidth, mixTextBoxHeight);
    mixSlider.setRange (0.0, 1.0, controlInterval);
    mixSlider.setColour (juce::Slider::trackColourId, colour);
    mixSlider.setColour (juce::Slider::thumbColourId, colour);
    mixSlider.onValueChange = [this] { chain.setSlotMix (slotIndex, (float) mixSlider.getValue()); };

    addAndMakeVisible (mixLabel);
    addAndMakeVisible (mixSlider);
}

void FxSlotColumn::chooseType (int type)
{
    // Item id 0 means nothing is selected, which only the program itself can cause.
    if (type < 0)
        return;

    chain.setSlotType (slotIndex, type);
    rebuildParamControls();
    refresh();
}

void FxSlotColumn::requestMove (int offset)
{
    if (onMoveSlot != nullptr)
        onMoveSlot (slotIndex, slotIndex + offset);
}

void FxSlotColumn::rebuildParamControls()
{
    for (auto& control : paramControls)
        removeChildComponent (control.get());

    for (auto& label : paramLabels)
        removeChildComponent (label.get());

    paramControls.clear();
    paramLabels.clear();

    shownType = slot().type;

    for (int i = 0; i < effectParameterCount (shownType); ++i)
        addParamControl (i, shownType);

    resized();
}

void FxSlotColumn::addParamControl (int index, int type)
{
    const auto info = getEffectParamInfo (type, index);
    const auto value = slot().params[(size_t) index];

    auto label = std::make_unique<juce::Label> (juce::String(), info.name);
    label->setFont (juce::Font (paramLabelFontHeight));
    label->setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (*label);
    paramLabels.push_back (std::move (label));

    auto control = info.isChoice ? makeChoiceControl (index, info.choices, value)
                                 : makeSliderControl (index, info.minimum, info.maximum, value);
    addAndMakeVisible (*control);
    paramControls.push_back (std::move (control));
}

std::unique_ptr<juce::Component> FxSlotColumn::makeChoiceControl (int index, const juce::StringArray& choices, float value)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->addItemList (choices, 1);
    box->setSelectedId (choiceItemId (value, choices.size()), juce::dontSendNotification);

    box->onChange = [this, index, control = box.get()]
    { chain.setSlotParameter (slotIndex, index, (float) (control->getSelectedId() - 1)); };

    return box;
}

std::unique_ptr<juce::Component> FxSlotColumn::makeSliderControl (int index, float minimum, float maximum, float value)
{
    auto slider = std::make_unique<juce::Slider>();
    styleTextBox (*slider, paramTextBoxWidth, paramTextBoxHeight);
    slider->setColour (juce::Slider::thumbColourId, colour);
    slider->setColour (juce::Slider::trackColourId, colour.withAlpha (paramTrackAlpha));
    slider->setRange (minimum, maximum, controlInterval);
    slider->setValue (value, juce::dontSendNotification);

    slider->onValueChange = [this, index, control = slider.get()]
    { chain.setSlotParameter (slotIndex, index, (float) control->getValue()); };

    return slider;
}

void FxSlotColumn::refresh()
{
    const auto settings = slot();
    const auto hasEffect = settings.type != emptyEffect;

    typeBox.setSelectedId (settings.type + 1, juce::dontSendNotification);
    onButton.setToggleState (settings.enabled, juce::dontSendNotification);
    mixSlider.setValue (settings.mix, juce::dontSendNotification);
    onButton.setEnabled (hasEffect);
    mixSlider.setEnabled (hasEffect);

    if (settings.type != shownType)
        rebuildParamControls();

    for (size_t i = 0; i < paramControls.size(); ++i)
    {
        showParamValue (*paramControls[i], settings.params[i]);
        paramControls[i]->setEnabled (hasEffect);
    }
}

void FxSlotColumn::showParamValue (juce::Component& control, float value) const
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setSelectedId (choiceItemId (value, box->getNumItems()), juce::dontSendNotification);
    else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (value, juce::dontSendNotification);
}

void FxSlotColumn::paint (juce::Graphics& g)
{
    const auto width = (float) std::max (getWidth() - 4, 0);
    const auto height = (float) std::max (getHeight() - 4, 0);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (2.0f, 2.0f, width, height, 5.0f);
}

void FxSlotColumn::resized()
{
    auto area = getLocalBounds().reduced (5, 4);

    auto header = area.removeFromTop (std::min (headerLineHeight, area.getHeight()));
    moveLeftButton.setBounds (header.removeFromLeft (moveButtonWidth));
    moveRightButton.setBounds (header.removeFromRight (moveButtonWidth));
    header.removeFromLeft (moveButtonGap);
    header.removeFromRight (moveButtonGap);
    onButton.setBounds (header.removeFromLeft (onButtonWidth));
    header.removeFromLeft (onButtonGap);
    typeBox.setBounds (header);

    area.removeFromTop (mixLineGap);
    auto mixLine = area.removeFromTop (std::min (mixLineHeight, area.getHeight()));
    mixLabel.setBounds (mixLine.removeFromLeft (mixLabelWidth));
    mixSlider.setBounds (mixLine);

    area.removeFromTop (paramAreaGap);
    layOutParamRows (area);
}

void FxSlotColumn::layOutParamRows (juce::Rectangle<int> area)
{
    if (paramControls.empty())
        return;

    const auto rowHeight = std::max (area.getHeight() / (int) paramControls.size(), minParamRowHeight);
    const auto labelHeight = std::min (rowHeight / 2, maxParamLabelHeight);

    for (size_t i = 0; i < paramControls.size(); ++i)
    {
        auto row = area.removeFromTop (std::min (rowHeight, area.getHeight()));
        paramLabels[i]->setBounds (row.removeFromTop (labelHeight));
        paramControls[i]->setBounds (row);
    }
}
