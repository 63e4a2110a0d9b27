/*
 * Checks the master row of the editor against a real processor: its knobs, captions, layout,
 * painting and the effect chain view inside it. A knob turned with notification must reach the
 * processor's master parameters at once, while a change on the processor side reaches the knobs
 * only when a tick runs. The tests therefore call the timer callback or the refresh themselves and
 * compare both sides directly afterwards, with no message loop. Which knob the mouse holds is
 * decided by a set of names that the test fills, since a held knob must ignore ordinary ticks.
 */
#include <gtest/gtest.h>

#include "editor/KnobValues.h"

#include <set>

#include "editor/MasterFxRow.h"
#include "editor/Palette.h"
#include "engine/KickParamInfo.h"

namespace
{
/** The master row with the mouse test replaced: the knobs named in heldKnobs count as held. */
class MasterFxRowWithMouse final : public MasterFxRow
{
public:
    using MasterFxRow::MasterFxRow;

    // Matched against the component name of each knob, such as "Pan". An empty set means that no
    // knob is held, which is the state every test starts in.
    std::set<juce::String> heldKnobs;

protected:
    bool isHeldByMouse (const juce::Slider& knob) const override { return heldKnobs.count (knob.getName()) > 0; }
};

// The expected properties of one knob, together with the two ways to change its parameter: from
// the knob through a member pointer, and from MIDI through a controller number.
struct KnobCase
{
    const char* name;
    double minimum, maximum, interval, startValue;
    const char* tooltip;
    // A pointer to member, so one loop can read a different field for each knob with
    // masterParams().*c.value.
    RelaxedAtomic<float> MasterParams::*value;
    int controller;
    const char* startText;
};

// The order counts: the layout test derives each knob's x position from its index here. The
// numbers are written out, so a changed parameter table fails against them, while the test that
// reads the table itself would still pass.
const KnobCase knobCases[] = {
    { "Pitch", -24.0, 24.0, 0.01, 0.0, "Master Pitch (semitones, MIDI CC 20)", &MasterParams::pitchSemi, 20, "0.00 st" },
    { "Fine", -100.0, 100.0, 0.01, 0.0, "Master Fine (Cents, MIDI CC 21)", &MasterParams::fineCents, 21, "0.0 ct" },
    { "Pan", -1.0, 1.0, 0.01, 0.0, "Master Pan (MIDI CC 10)", &MasterParams::pan, 10, "C" },
    { "Pogo", -0.2, 0.2, 0.001, 0.0, "Pogo Resample Warp (MIDI CC 22)", &MasterParams::pogoAmount, 22, "0.000" },
    { "Stretch", 0.5, 2.0, 0.01, 1.0, "Master Stretch Ratio, 1.0 = off (MIDI CC 23)", &MasterParams::stretchRatio, 23, "1.00x" },
    { "Split", 50.0, 800.0, 0.01, 350.0, "Stretch split point in ms after note-on (MIDI CC 24)", &MasterParams::stretchSplitMs,
      24, "350.0 ms" },
};

// Looks at direct children only and keeps their child order. Sliders and boxes nested in the chain
// view, and the text box label inside each slider, are therefore not found, which the counts and
// index comparisons below depend on.
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
    return found;
}

// Walks the whole tree below parent, each child before its own children, and appends to found
// without clearing it. The parent itself is not added.
template <typename Type>
void collectDescendants (juce::Component& parent, std::vector<Type*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        collectDescendants (*child, found);
    }
}

// Hands the slider a finished event with a click count of 2 and no modifier keys. This skips the
// desktop's event delivery, so the reset has happened by the time the call returns.
void doubleClick (juce::Slider& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &knob, &knob, now, centre, now, 2, false);
    knob.mouseDoubleClick (event);
}

/** A row at its design size of 1180 x 264 on a fresh processor. */
class MasterFxRowTest : public ::testing::Test
{
protected:
    MasterFxRowTest() { row.setBounds (0, 0, 1180, 264); }

    // An unknown name fails the test but still has to return a reference, so the first knob stands
    // in for it. That needs a row with at least one slider.
    juce::Slider& knob (const juce::String& name)
    {
        for (auto* slider : childrenOfType<juce::Slider> (row))
            if (slider->getName() == name)
                return *slider;

        ADD_FAILURE() << "no knob " << name;
        return *childrenOfType<juce::Slider> (row).front();
    }

    // EXPECT rather than ASSERT, because a fatal googletest assertion can only be used in a
    // function that returns void.
    FxChainView& chainView()
    {
        const auto views = childrenOfType<FxChainView> (row);
        EXPECT_EQ (views.size(), 1u);
        return *views.front();
    }

    // Declared before the row, which is built on it: members are destroyed in reverse order, so
    // the processor outlives the row.
    ThudcraftAudioProcessor processor;
    MasterFxRowWithMouse row{ processor };
};

TEST_F (MasterFxRowTest, KnobsHaveTheirRangesStepsStartValuesAndTooltips)
{
    EXPECT_EQ (childrenOfType<juce::Slider> (row).size(), std::size (knobCases));
    EXPECT_EQ (row.getTimerInterval(), 66);

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.name);
        auto& k = knob (c.name);
        EXPECT_EQ (k.getMinimum(), c.minimum);
        EXPECT_EQ (k.getMaximum(), c.maximum);
        EXPECT_EQ (k.getInterval(), c.interval);
        EXPECT_EQ (k.getValue(), c.startValue);
        EXPECT_EQ (k.getTextFromValue (k.getValue()), c.startText);
        EXPECT_TRUE (k.isDoubleClickReturnEnabled());
        EXPECT_EQ (k.getDoubleClickReturnValue(), c.startValue);
        EXPECT_EQ (k.getTooltip(), c.tooltip);
        EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (k.isTextBoxEditable());
        EXPECT_EQ (k.getTextBoxWidth(), 78);
        EXPECT_EQ (k.getTextBoxHeight(), 13);
        EXPECT_EQ (k.findColour (juce::Slider::rotarySliderFillColourId), Palette::accent);
        EXPECT_EQ (k.findColour (juce::Slider::textBoxTextColourId), Palette::textDim);
        EXPECT_TRUE (k.findColour (juce::Slider::textBoxOutlineColourId).isTransparent());
    }

    // Pogo moves in steps of 0.001, finer than the others.
    auto& pogo = knob ("Pogo");
    // Steps count from the minimum of -0.2: 0.0504 lies 250.4 steps up and snaps to 250, which is
    // 0.05, while 0.0506 lies 250.6 steps up and snaps to 251, which is 0.051. With a step of 0.01
    // both would end at 0.05.
    pogo.setValue (0.0504, juce::sendNotificationSync);
    EXPECT_NEAR (pogo.getValue(), 0.05, 1.0e-9);
    pogo.setValue (0.0506, juce::sendNotificationSync);
    EXPECT_NEAR (pogo.getValue(), 0.051, 1.0e-9);
}

TEST_F (MasterFxRowTest, KnobsTakeRangeStepStartValueCaptionAndTextFromTheParameterTable)
{
    // Must follow the child order of the sliders, since the loop pairs the two by index.
    const MasterParamId knobsInOrder[] = {
        MasterParamId::pitchSemi,  MasterParamId::fineCents,    MasterParamId::pan,
        MasterParamId::pogoAmount, MasterParamId::stretchRatio, MasterParamId::stretchSplitMs
    };
    const auto sliders = childrenOfType<juce::Slider> (row);
    ASSERT_EQ (sliders.size(), std::size (knobsInOrder));

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto& info = getKickParamInfo (knobsInOrder[i]);
        SCOPED_TRACE (info.id);
        auto& k = *sliders[i];

        EXPECT_EQ (k.getName(), info.name);
        EXPECT_EQ (k.getMinimum(), info.minimum);
        EXPECT_EQ (k.getMaximum(), info.maximum);
        EXPECT_EQ (k.getInterval(), info.step);
        EXPECT_EQ (k.getValue(), info.defaultValue);
        EXPECT_EQ (k.getDoubleClickReturnValue(), info.defaultValue);
        EXPECT_EQ (k.getNumDecimalPlacesToDisplay(), info.decimalPlaces);

        for (const auto fraction : { 0.0, 0.3, 0.5, 0.77, 1.0 })
        {
            // The value asked for can fall between two steps: Stretch at 0.77 gives 0.5 + 0.77 x
            // 1.5 = 1.655. The text is therefore compared for the value read back from the knob,
            // not for the one passed in.
            k.setValue (info.minimum + fraction * (info.maximum - info.minimum), juce::dontSendNotification);
            EXPECT_EQ (k.getTextFromValue (k.getValue()), KnobValues::textFor (info, k.getValue()));
        }
    }
}

TEST_F (MasterFxRowTest, CaptionsAndTitleNameTheKnobs)
{
    std::vector<juce::String> texts;
    for (auto* label : childrenOfType<juce::Label> (row))
        texts.push_back (label->getText());

    // Compares the full list in order, so an additional, missing or moved label directly in the
    // row fails too.
    EXPECT_EQ (texts, (std::vector<juce::String>{ "MASTER", "Pitch", "Fine", "Pan", "Pogo", "Stretch", "Split" }));

    for (auto* label : childrenOfType<juce::Label> (row))
    {
        SCOPED_TRACE (label->getText());
        const auto isTitle = label->getText() == "MASTER";
        // At 75 % the heights of 13 and 12 come down to 9.75 and 9 pixels.
        EXPECT_EQ (label->getFont().getHeight(), isTitle ? 13.0f : 12.0f) << "readable at 75 % too";
        EXPECT_EQ (label->getFont().isBold(), isTitle);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), Palette::accent);
        if (!isTitle)
        {
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        }
    }
}

TEST_F (MasterFxRowTest, TurningOrDoubleClickingAKnobWritesItsProcessorValue)
{
    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.name);
        auto& k = knob (c.name);
        // A quarter of the way up is away from every start value, for example -12 for Pitch, 237.5
        // for Split and about 0.875 for Stretch, so the check below cannot pass on a parameter
        // that was never written.
        k.setValue (c.minimum + 0.25 * (c.maximum - c.minimum), juce::sendNotificationSync);
        EXPECT_NE ((processor.masterParams().*c.value).get(), (float) c.startValue);
        EXPECT_EQ ((processor.masterParams().*c.value).get(), (float) k.getValue());

        doubleClick (k);
        EXPECT_EQ (k.getValue(), c.startValue);
        EXPECT_EQ ((processor.masterParams().*c.value).get(), (float) c.startValue);
    }
}

TEST_F (MasterFxRowTest, KnobsStartAtTheirStartValuesAndFollowTheProcessorAtTheFirstTick)
{
    // Set before the row is built, to show that construction does not read the processor: the
    // knobs stay at 0 and 350 until the first tick.
    processor.masterParams().pitchSemi = 7.0f;
    processor.masterParams().stretchSplitMs = 600.0f;
    MasterFxRow fresh (processor);

    const auto sliders = childrenOfType<juce::Slider> (fresh);
    ASSERT_EQ (sliders.size(), 6u);
    EXPECT_EQ (sliders[0]->getValue(), 0.0);
    EXPECT_EQ (sliders[5]->getValue(), 350.0);

    fresh.timerCallback();
    EXPECT_EQ (sliders[0]->getValue(), 7.0);
    EXPECT_EQ (sliders[5]->getValue(), 600.0);
    EXPECT_EQ (processor.masterParams().pitchSemi.get(), 7.0f) << "following the processor writes nothing back";
}

TEST_F (MasterFxRowTest, KnobsFollowMidiControllersWithinOneTickExceptTheOneTheMouseHolds)
{
    row.timerCallback();

    for (const auto& held : knobCases)
    {
        SCOPED_TRACE (held.name);
        row.heldKnobs = { held.name };
        auto& heldKnob = knob (held.name);
        // Three quarters up differs from the maximum that the controllers set next, so a tick that
        // moved the held knob would show. The notification also writes this position to the
        // processor, where the controller then replaces it.
        heldKnob.setValue (held.minimum + 0.75 * (held.maximum - held.minimum), juce::sendNotificationSync);
        const auto mousePosition = heldKnob.getValue();

        // Every controller at 127 sets every knob to its maximum, as a block of MIDI would.
        juce::MidiBuffer midi;
        for (const auto& c : knobCases)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, c.controller, 127), 0);
        processor.getMasterSection().handleControllers (midi);

        row.timerCallback();
        // The names are compared as pointers. This works because both come from the same table, so
        // they are equal exactly when c and held are the same entry.
        for (const auto& c : knobCases)
            EXPECT_EQ (knob (c.name).getValue(), c.name == held.name ? mousePosition : c.maximum) << c.name;

        // Let go: the knob takes the controller's value at the next tick.
        row.heldKnobs.clear();
        row.timerCallback();
        EXPECT_EQ (heldKnob.getValue(), held.maximum);

        // Brings every knob and its parameter down from the maximum again. Otherwise the next pass
        // would find the knobs already at the expected value, even if a controller did nothing.
        for (const auto& c : knobCases)
            knob (c.name).setValue (c.startValue, juce::sendNotificationSync);
    }
}

TEST_F (MasterFxRowTest, AForcedRefreshMovesAHeldKnobAndReReadsTheMasterChain)
{
    row.heldKnobs = { "Pan" };
    processor.masterParams().pan = -0.5f;
    row.timerCallback();
    EXPECT_EQ (knob ("Pan").getValue(), 0.0);

    constexpr int compressor = 4;
    processor.masterFxChain().setSlotType (2, compressor);
    // Collects the boxes anew on each call, so no pointer from before the refresh is used after
    // it.
    const auto compressorShown = [this]
    {
        std::vector<juce::ComboBox*> boxes;
        collectDescendants (chainView(), boxes);
        return std::count_if (boxes.begin(), boxes.end(), [] (auto* box) { return box->getText() == "Compressor"; });
    };
    // No tick or refresh has run since the slot type was set, so the view still shows the old
    // chain.
    EXPECT_EQ (compressorShown(), 0);

    row.refresh (true);
    EXPECT_EQ (knob ("Pan").getValue(), -0.5);
    EXPECT_EQ (compressorShown(), 1);
}

TEST_F (MasterFxRowTest, AnEmptyMasterChainShowsOneAddEffectBoxPerSlotAndNoOtherControl)
{
    std::vector<juce::Component*> controls;
    collectDescendants (chainView(), controls);
    std::vector<juce::String> visibleBoxTexts;

    for (auto* control : controls)
    {
        // isVisible reports only a component's own flag, so the direct parent is asked as well. A
        // control inside a hidden group would otherwise count as visible.
        if (!control->isVisible() || !control->getParentComponent()->isVisible())
            continue;

        if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            visibleBoxTexts.push_back (box->getText());
        else if (dynamic_cast<juce::Button*> (control) != nullptr || dynamic_cast<juce::Slider*> (control) != nullptr)
            ADD_FAILURE() << "a visible control in an empty slot";
    }

    // One text per slot, so a slot without a box and a slot with two visible boxes both fail.
    EXPECT_EQ (visibleBoxTexts, std::vector<juce::String> ((size_t) FxChain::numSlots, "+ add effect"));
}

TEST_F (MasterFxRowTest, SmallDifferencesFromTheProcessorLeaveTheKnobAlone)
{
    auto& split = knob ("Split");
    // A difference of 0.0004 ms is far below the knob's step of 0.01 and must leave it at exactly
    // 350, while the full step set further down must come through.
    processor.masterParams().stretchSplitMs = 350.0004f;
    row.timerCallback();
    EXPECT_EQ (split.getValue(), 350.0);

    processor.masterParams().stretchSplitMs = 350.01f;
    row.timerCallback();
    EXPECT_NEAR (split.getValue(), 350.01, 1.0e-4);
}

TEST_F (MasterFxRowTest, LaysOutTitleKnobsAndChainAtDesignSize)
{
    for (auto* label : childrenOfType<juce::Label> (row))
        if (label->getText() == "MASTER")
        {
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (8, 8, 50, 70));
        }

    for (size_t i = 0; i < std::size (knobCases); ++i)
    {
        SCOPED_TRACE (knobCases[i].name);
        // Six slots of 184 start after the title, the last at 64 + 5 x 184 = 984. A knob 80 wide
        // is centred in its slot by (184 - 80) / 2 = 52, and its top at 23 is where the caption
        // ends, 8 + 15.
        const auto slotX = 64 + 184 * (int) i;
        EXPECT_EQ (knob (knobCases[i].name).getBounds(), juce::Rectangle<int> (slotX + 52, 23, 80, 55));

        for (auto* label : childrenOfType<juce::Label> (row))
            if (label->getText() == knobCases[i].name)
            {
                EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (slotX, 8, 184, 15));
            }
    }

    // Leaves a margin of 8 on the left, right and bottom: 1180 - 2 x 8 = 1164 and 86 + 170 = 264 -
    // 8. The knobs end at 78, another 8 above the chain.
    EXPECT_EQ (chainView().getBounds(), juce::Rectangle<int> (8, 86, 1164, 170));
}

TEST_F (MasterFxRowTest, PaintsARaisedRoundedPanelWithAnAccentStripOnTheLeft)
{
    // Pixels the row does not paint stay transparent in the snapshot, so an alpha of 0 marks the
    // area outside the panel.
    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    const auto middle = row.getHeight() / 2;

    EXPECT_EQ (image.getPixelAt (0, middle).getAlpha(), 0) << "outside the panel";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "cut by the rounded corner";
    EXPECT_EQ (image.getPixelAt (2, middle), Palette::accent);
    EXPECT_EQ (image.getPixelAt (4, middle), Palette::accent);
    EXPECT_EQ (image.getPixelAt (5, middle), Palette::panelRaised);
    // Row 260 lies below the chain view, which ends at 256, so this pixel shows the panel's own
    // fill.
    EXPECT_EQ (image.getPixelAt (600, 260), Palette::panelRaised);
    EXPECT_EQ (image.getPixelAt (row.getWidth() - 1, middle).getAlpha(), 0);
}
} // namespace
