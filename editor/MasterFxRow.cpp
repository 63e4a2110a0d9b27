/*
 * Shows six master knobs above the master effect chain. An edit leaves through the knob's host
 * parameter, while the value shown comes back from the processor's master parameters on a timer,
 * so changes made elsewhere appear by themselves. A timer tick passes over a knob held by the
 * mouse and leaves the chain view alone; a forced refresh updates both. Specs, sliders and
 * captions are matched by index.
 */
#include "MasterFxRow.h"

#include <cmath>

#include "../engine/KickParamInfo.h"
#include "HostParameterLink.h"
#include "KnobValues.h"
#include "Palette.h"
#include "RowPanel.h"

namespace
{
/** One master knob: the parameter it edits (its caption, range, step, start value and text come
    from the parameter table), the tooltip with the MIDI controller that also sets it, and the
    processor value that holds it. The start value is also the double-click value. */
struct KnobSpec
{
    MasterParamId param;
    const char* tooltipPrefix;
    // Used here only as text in the tooltip, so changing it does not change which controller moves
    // the value.
    int controller;
    RelaxedAtomic<float> MasterParams::*value;
};

// The order must match knobsInOrder: refresh() reads the value of entry i into slider i, so a swap
// in one list alone would show one parameter on another's knob.
const std::array<KnobSpec, MasterFxRow::numKnobs> knobSpecs{ {
    { MasterParamId::pitchSemi, "Master Pitch (semitones, MIDI CC ", 20, &MasterParams::pitchSemi },
    { MasterParamId::fineCents, "Master Fine (Cents, MIDI CC ", 21, &MasterParams::fineCents },
    { MasterParamId::pan, "Master Pan (MIDI CC ", 10, &MasterParams::pan },
    { MasterParamId::pogoAmount, "Pogo Resample Warp (MIDI CC ", 22, &MasterParams::pogoAmount },
    { MasterParamId::stretchRatio, "Master Stretch Ratio, 1.0 = off (MIDI CC ", 23, &MasterParams::stretchRatio },
    { MasterParamId::stretchSplitMs, "Stretch split point in ms after note-on (MIDI CC ", 24, &MasterParams::stretchSplitMs },
} };

constexpr int margin = 8;
constexpr int knobStripHeight = 70;
constexpr int titleWidth = 50;
constexpr int titleGap = 6;
constexpr int captionHeight = 15;
constexpr int knobWidth = 80;
constexpr int knobHeight = 55;
constexpr int textBoxWidth = 78;
constexpr int textBoxHeight = 13;
constexpr int chainGap = 8;
constexpr float captionFontHeight = 12.0f;
constexpr float titleFontHeight = 13.0f;
} // namespace

MasterFxRow::MasterFxRow (ThudcraftAudioProcessor& processorToEdit) : processor (processorToEdit)
{
    titleLabel.setText ("MASTER", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, Palette::accent);
    addAndMakeVisible (titleLabel);

    for (int i = 0; i < numKnobs; ++i)
    {
        setUpKnob (i);
        setUpCaption (i);
    }

    masterChainView = std::make_unique<FxChainView> (processor.masterFxChain(), Palette::accent, juce::String());
    addAndMakeVisible (*masterChainView);

    // The knobs still show the table's default values at this point; the first refresh replaces
    // them with the processor's.
    startTimer (timerIntervalMs);
}

MasterFxRow::~MasterFxRow() = default;

std::array<juce::Slider*, MasterFxRow::numKnobs> MasterFxRow::knobsInOrder() noexcept
{
    return { &pitchKnob, &fineKnob, &panKnob, &pogoKnob, &stretchKnob, &splitKnob };
}

void MasterFxRow::setUpKnob (int index)
{
    const auto& spec = knobSpecs[(size_t) index];
    const auto& info = getKickParamInfo (spec.param);
    auto& knob = *knobsInOrder()[(size_t) index];

    knob.setName (info.name);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    knob.setColour (juce::Slider::rotarySliderFillColourId, Palette::accent);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::textDim);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setRange (info.minimum, info.maximum, info.step);
    // Only a placeholder, set without notification and before the knob is linked, so that opening
    // the editor does not send defaults to the host.
    knob.setValue (info.defaultValue, juce::dontSendNotification);
    KnobValues::setUp (knob, info);
    knob.setTooltip (spec.tooltipPrefix + juce::String (spec.controller) + ")");
    HostParameterLink::linkKnob (knob, *processor.getHostParameters().find (spec.param));
    addAndMakeVisible (knob);
}

void MasterFxRow::setUpCaption (int index)
{
    auto& caption = captions[(size_t) index];
    caption.setText (getKickParamInfo (knobSpecs[(size_t) index].param).name, juce::dontSendNotification);
    caption.setFont (juce::Font (captionFontHeight));
    caption.setColour (juce::Label::textColourId, Palette::accent);
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);
}

void MasterFxRow::refresh (bool force)
{
    const auto knobs = knobsInOrder();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = *knobs[i];
        // Read from the processor's own value, not from the host parameter that the knob writes
        // to.
        const auto processorValue = (double) (processor.masterParams().*knobSpecs[i].value).get();

        // The tolerance is there because the knob holds a double and the processor a float: 0.1
        // comes back as about 0.1000000015, which is no real change. A forced refresh moves even a
        // held knob.
        if ((force || !isHeldByMouse (knob)) && std::abs (knob.getValue() - processorValue) > followTolerance)
            knob.setValue (processorValue, juce::dontSendNotification);
    }

    if (force)
        masterChainView->refresh();
}

void MasterFxRow::timerCallback()
{
    refresh (false);
}

// Looks at the slider itself and not at its children, so a press inside the text box does not
// count as holding the knob.
bool MasterFxRow::isHeldByMouse (const juce::Slider& knob) const
{
    return knob.isMouseButtonDown();
}

void MasterFxRow::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // A row 200 high has 184 inside its margins: 70 for the knobs, 8 for the gap and 106 for the
    // chain. In a low row the knobs are served first and the chain may get no height.
    const auto stripHeight = std::min (knobStripHeight, area.getHeight());

    layOutKnobStrip (area.removeFromTop (stripHeight));
    area.removeFromTop (std::min (chainGap, area.getHeight()));
    masterChainView->setBounds (area);
}

void MasterFxRow::layOutKnobStrip (juce::Rectangle<int> strip)
{
    titleLabel.setBounds (strip.removeFromLeft (titleWidth));
    strip.removeFromLeft (titleGap);

    // For a strip 1164 wide, the title and its gap take 56, and 1108 / 6 gives slots of 184; the 4
    // pixels lost in the division stay empty on the right.
    const auto slotWidth = strip.getWidth() / numKnobs;
    const auto knobs = knobsInOrder();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto slot = strip.removeFromLeft (slotWidth);
        const auto captionArea = slot.removeFromTop (captionHeight);
        captions[i].setBounds (captionArea);
        // At the full strip height of 70, the caption's 15 and the knob's 55 fill the slot
        // exactly, so the vertical offset is 0.
        knobs[i]->setBounds (slot.getX() + (slot.getWidth() - knobWidth) / 2,
                             captionArea.getBottom() + (strip.getHeight() - captionArea.getHeight() - knobHeight) / 2, knobWidth,
                             knobHeight);
    }
}

void MasterFxRow::paint (juce::Graphics& g)
{
    RowPanel::paint (g, getLocalBounds(), Palette::accent);
}
