/*
 * Shows one slot of an effect chain and writes edits straight back into that chain. The chain
 * holds the state: refresh() fills the controls from slot() without notifications, so that showing
 * a value is not taken for an edit, while the controls' callbacks call the chain's setters. The
 * parameter rows depend on the effect and are built anew when its type differs from shownType.
 * Labels and controls lie in two parallel vectors, whose index is also the parameter's index in
 * the slot.
 */
#include "FxSlotColumn.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"

namespace
{
constexpr int headerLineHeight = 20;
constexpr int moveButtonWidth = 26;
constexpr int moveButtonGap = 2;
constexpr int onButtonWidth = 32;
constexpr int onButtonGap = 3;
constexpr int rowsGap = 3;
constexpr int mixRowGap = 4;
constexpr int minRowHeight = 16;
constexpr int maxRowHeight = 20;
constexpr int rowNameWidth = 74;
constexpr int valueBoxWidth = 70;
constexpr int valueBoxHeight = 16;

constexpr float rowNameFontHeight = 12.0f;
constexpr float valueFontHeight = 12.0f;
constexpr juce::uint8 paramTrackAlpha = 140;

/** The item id a choice control shows for a stored value: the nearest choice, the first for
    negative values. */
int choiceItemId (float value, int numChoices)
{
    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected". With 4 choices, 1.6 rounds
    // to 2 and gives id 3, 9 is held at the last choice, id 4, and -1 gives id 1.
    const auto rounded = juce::roundToInt (value);
    return rounded >= 0 ? std::min (rounded, numChoices - 1) + 1 : 1;
}

/** The text after a value: its unit after a space, except a ratio's ":1", which follows the number. */
juce::String valueSuffix (const juce::String& unit)
{
    return unit.isEmpty() || unit.startsWithChar (':') ? unit : " " + unit;
}

void styleRowName (juce::Label& label)
{
    label.setFont (juce::Font (rowNameFontHeight));
    label.setColour (juce::Label::textColourId, Palette::textDim);
    label.setBorderSize ({ 1, 0, 1, 2 });
}

void styleValueBox (juce::Slider& slider)
{
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::textDim);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}
} // namespace

// The fixed controls are added hidden, and the closing refresh() shows those that suit the slot.
// rebuildParamControls() runs before it and records shownType, so refresh() then has only values
// to fill in.
FxSlotColumn::FxSlotColumn (FxChain& chainToEdit, int index, juce::Colour slotColour) :
    chain (chainToEdit), slotIndex (index), colour (slotColour), mixSlider (valueFontHeight, valueBoxWidth, valueBoxHeight)
{
    setUpAddEffectBox();
    setUpHeaderControls();
    setUpMixControls();
    rebuildParamControls();
    refresh();
}

void FxSlotColumn::setUpAddEffectBox()
{
    // Starts after emptyEffect, so this box offers real effects only. An item's id is its type
    // plus one, which the callback takes off again.
    for (int type = emptyEffect + 1; type < numEffectTypes; ++type)
        addEffectBox.addItem (effectTypeName (type), type + 1);

    addEffectBox.setColour (juce::ComboBox::textColourId, Palette::textDim);
    addEffectBox.setText (addEffectText, juce::dontSendNotification);
    addEffectBox.onChange = [this] { chooseType (addEffectBox.getSelectedId() - 1); };
    addChildComponent (addEffectBox);
}

void FxSlotColumn::setUpHeaderControls()
{
    for (int type = 0; type < numEffectTypes; ++type)
        typeBox.addItem (effectTypeName (type), type + 1);

    // Choosing emptyEffect here clears the slot: refresh() then hides this box and brings back the
    // one that adds an effect.
    typeBox.onChange = [this] { chooseType (typeBox.getSelectedId() - 1); };

    // The button flips its state before onClick runs, so the callback reads the new state.
    onButton.setClickingTogglesState (true);
    onButton.setColour (juce::TextButton::buttonOnColourId, colour);
    onButton.setColour (juce::TextButton::textColourOnId, Palette::textOn (colour));
    onButton.onClick = [this] { chain.setSlotEnabled (slotIndex, onButton.getToggleState()); };

    moveLeftButton.onClick = [this] { requestMove (-1); };
    moveRightButton.onClick = [this] { requestMove (1); };

    addChildComponent (typeBox);
    addChildComponent (onButton);
    addChildComponent (moveLeftButton);
    addChildComponent (moveRightButton);
}

void FxSlotColumn::setUpMixControls()
{
    styleRowName (mixLabel);

    styleValueBox (mixSlider);
    const auto& mix = EffectParamTable::slotMix;
    mixSlider.setRange (mix.minimum, mix.maximum, mix.step);
    mixSlider.setColour (juce::Slider::trackColourId, colour);
    mixSlider.setColour (juce::Slider::thumbColourId, colour);
    mixSlider.onValueChange = [this] { chain.setSlotMix (slotIndex, (float) mixSlider.getValue()); };

    addChildComponent (mixLabel);
    addChildComponent (mixSlider);
}

// Stores the type before anything else, because both calls after it read the slot back from the
// chain. This runs inside the callback of typeBox or addEffectBox; the rebuild destroys only
// parameter rows, so the box that is calling survives.
void FxSlotColumn::chooseType (int type)
{
    // Item id 0 means nothing is selected, which only the program itself can cause.
    if (type < 0)
        return;

    chain.setSlotType (slotIndex, type);
    rebuildParamControls();
    refresh();
}

// The target is not limited here: "<" on slot 0 asks for -1, so whoever sets onMoveSlot must deal
// with indices outside the chain.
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

    // Recorded here so that refresh() can tell when the chain's type has moved on from the rows on
    // show.
    shownType = slot().type;

    // A control's place among the rows is the index the slot stores its parameter at.
    const auto rows = effectParamRows (shownType);

    for (int index = 0; index < rows.size(); ++index)
        addParamControl (index, rows[index]);

    // The new controls have no bounds yet, and JUCE would not lay them out by itself because the
    // column's own size has not changed.
    resized();
}

// Adds one row. The label and the control must be pushed together, since layOutRows() pairs them
// by index; the vectors own them, as addAndMakeVisible() takes no ownership of a component passed
// by reference.
void FxSlotColumn::addParamControl (int index, const ParamInfo& info)
{
    const auto value = slot().params[(size_t) index];

    auto label = std::make_unique<juce::Label> (juce::String(), info.name);
    styleRowName (*label);
    addAndMakeVisible (*label);
    paramLabels.push_back (std::move (label));

    auto control = info.isChoice() ? makeChoiceControl (index, info, value) : makeSliderControl (index, info, value);
    addAndMakeVisible (*control);
    paramControls.push_back (std::move (control));
}

std::unique_ptr<juce::Component> FxSlotColumn::makeChoiceControl (int index, const ParamInfo& info, float value)
{
    const auto choices = info.choiceNames();
    // The callback below keeps a raw pointer to this box. That holds because the box owns the
    // callback, so the pointer cannot outlive its target.
    auto box = std::make_unique<juce::ComboBox>();
    box->addItemList (choices, 1);
    box->setSelectedId (choiceItemId (value, choices.size()), juce::dontSendNotification);

    // Item 1 is the row's lowest value.
    box->onChange = [this, index, lowest = info.minimum, control = box.get()]
    { chain.setSlotParameter (slotIndex, index, (float) (lowest + control->getSelectedId() - 1)); };

    return box;
}

std::unique_ptr<juce::Component> FxSlotColumn::makeSliderControl (int index, const ParamInfo& info, float value)
{
    auto slider = std::make_unique<FxValueSlider> (valueFontHeight, valueBoxWidth, valueBoxHeight);
    styleValueBox (*slider);
    slider->setColour (juce::Slider::thumbColourId, colour);
    // An alpha of 140 out of 255 leaves the track about 55 % opaque, paler than the mix slider's,
    // which has the full colour.
    slider->setColour (juce::Slider::trackColourId, colour.withAlpha (paramTrackAlpha));
    slider->setRange (info.minimum, info.maximum, info.step);
    // Set after the range, which resets the decimals to those of the interval.
    slider->setNumDecimalPlacesToDisplay (info.decimalPlaces);
    slider->setTextValueSuffix (valueSuffix (info.unit));
    // Follows setRange(), because a slider fits each value it is given to the range it has at that
    // moment.
    slider->setValue (value, juce::dontSendNotification);

    slider->onValueChange = [this, index, control = slider.get()]
    { chain.setSlotParameter (slotIndex, index, (float) control->getValue()); };

    return slider;
}

// Works on one copy of the settings, so every control shows the same state of the slot.
void FxSlotColumn::refresh()
{
    const auto settings = slot();

    typeBox.setSelectedId (settings.type + 1, juce::dontSendNotification);
    onButton.setToggleState (settings.enabled, juce::dontSendNotification);
    mixSlider.setValue (settings.mix, juce::dontSendNotification);

    // Catches a type changed from outside this column. It has to come before the loop, which needs
    // the rows of the current type for its indices to match settings.params.
    if (settings.type != shownType)
        rebuildParamControls();

    for (size_t i = 0; i < paramControls.size(); ++i)
        showParamValue (*paramControls[i], settings.params[i]);

    showEffectControls (settings.type != emptyEffect);
}

// Switches between the lone add box and the full set of controls, which resized() places over the
// same header. Setting the text also clears the box's selected id, so picking the same effect
// again after the slot was emptied still counts as a change.
void FxSlotColumn::showEffectControls (bool hasEffect)
{
    // The box keeps no choice: it reads "+ add effect" whenever it shows.
    addEffectBox.setText (addEffectText, juce::dontSendNotification);
    addEffectBox.setVisible (!hasEffect);

    for (auto* control :
         std::initializer_list<juce::Component*>{ &typeBox, &onButton, &moveLeftButton, &moveRightButton, &mixLabel, &mixSlider })
        control->setVisible (hasEffect);
}

// Tells from the control's class which of the two make functions built it; a ComboBox holds one
// item per choice, so its item count serves as the number of choices.
void FxSlotColumn::showParamValue (juce::Component& control, float value) const
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setSelectedId (choiceItemId (value, box->getNumItems()), juce::dontSendNotification);
    else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (value, juce::dontSendNotification);
}

void FxSlotColumn::paint (juce::Graphics& g)
{
    // Leaves a margin of 2 pixels on each side and stops at zero for a column smaller than that.
    const auto width = (float) std::max (getWidth() - 4, 0);
    const auto height = (float) std::max (getHeight() - 4, 0);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (2.0f, 2.0f, width, height, 5.0f);
}

void FxSlotColumn::resized()
{
    auto area = getLocalBounds().reduced (5, 4);

    auto header = area.removeFromTop (std::min (headerLineHeight, area.getHeight()));
    // Takes the whole header before the other controls cut pieces from it. In a column 200 wide
    // the header has 190: two move buttons of 26 with gaps of 2 leave 134, and the on button with
    // its gap leaves 99 for typeBox.
    addEffectBox.setBounds (header);
    moveLeftButton.setBounds (header.removeFromLeft (moveButtonWidth));
    moveRightButton.setBounds (header.removeFromRight (moveButtonWidth));
    header.removeFromLeft (moveButtonGap);
    header.removeFromRight (moveButtonGap);
    onButton.setBounds (header.removeFromLeft (onButtonWidth));
    header.removeFromLeft (onButtonGap);
    typeBox.setBounds (header);

    area.removeFromTop (std::min (rowsGap, area.getHeight()));
    layOutRows (area);
}

/** The mix row and the parameter rows share one height, and every row puts its name in the same
    width on the left, so that all their controls line up. */
void FxSlotColumn::layOutRows (juce::Rectangle<int> area)
{
    const auto numRows = (int) paramControls.size() + 1;
    // With 7 parameters in 150 pixels, (150 - 4) / 8 gives rows of 18. With 3 parameters the
    // result, 36, is held at 20 and the rest stays free below. In 100 pixels the 7 parameters
    // would get 12 but are held at 16, so the last two rows find no space and get height 0.
    const auto rowHeight = juce::jlimit (minRowHeight, maxRowHeight, (area.getHeight() - mixRowGap) / numRows);

    const auto layOutRow = [&area, rowHeight] (juce::Label& name, juce::Component& control)
    {
        auto row = area.removeFromTop (std::min (rowHeight, area.getHeight()));
        name.setBounds (row.removeFromLeft (std::min (rowNameWidth, row.getWidth())));
        control.setBounds (row);
    };

    layOutRow (mixLabel, mixSlider);
    area.removeFromTop (std::min (mixRowGap, area.getHeight()));

    for (size_t i = 0; i < paramControls.size(); ++i)
        layOutRow (*paramLabels[i], *paramControls[i]);
}
