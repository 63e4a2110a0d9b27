/*
 * Builds effect-slot columns and whole chain views over a real FxChain, without opening a window,
 * and checks their layout, texts, edits and painting. PreparedChain supplies the chain, and
 * controlsOf sorts a column's children into a ColumnControls, through which the tests read and
 * operate them. An edit goes from a control into the chain's staging settings, and the next
 * processed block makes them the active ones, so tests compare getStaging() with the result of
 * appliedByTheNextBlock(). Changing a slot's type replaces its parameter controls, so a
 * ColumnControls taken before the change has to be collected again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "editor/FxChainView.h"
#include "editor/FxSlotColumn.h"
#include "editor/Palette.h"
#include "editor/ThudcraftLookAndFeel.h"
#include "effects/EffectParamInfo.h"

namespace
{
constexpr int layerViewWidth = 1164;
constexpr int layerViewHeight = 188;
constexpr int columnWidth = 231;
constexpr int columnHeight = 165;

// Sliders step in hundredths, so a default such as 0.707 shows as the nearest step.
constexpr double sliderStepTolerance = 0.005 + 1.0e-6;

/** A chain prepared as the processor prepares its chains: every slot empty. */
struct PreparedChain
{
    // The 64-sample blocks processed below stay within the 512 prepared here.
    PreparedChain() { chain.prepare (44100.0, 512); }

    /** Runs one silent block, as the audio thread would, and returns the settings it applied. */
    const FxChainParams& appliedByTheNextBlock()
    {
        // The samples don't matter: processing a block is what moves published settings into the
        // active ones. Without this call a test would still see the settings of the block before.
        std::vector<float> left (64, 0.0f), right (64, 0.0f);
        float* channels[] = { left.data(), right.data() };
        chain.process (channels, 2, 64);
        return chain.getActive();
    }

    FxChain chain;
};

/** The child controls of a column, found the way a user sees them. */
struct ColumnControls
{
    juce::ComboBox* addEffectBox = nullptr;
    juce::ComboBox* typeBox = nullptr;
    juce::Button* onButton = nullptr;
    juce::Button* moveLeftButton = nullptr;
    juce::Button* moveRightButton = nullptr;
    juce::Label* mixLabel = nullptr;
    juce::Slider* mixSlider = nullptr;
    // Both lists are in child order, which is what pairs them: paramLabels[i] names
    // paramControls[i]. The pointers belong to the column and go stale when the slot's type
    // changes.
    std::vector<juce::Label*> paramLabels;
    std::vector<juce::Component*> paramControls;

    /** Every control of a slot that holds an effect, apart from its parameters. */
    [[nodiscard]] std::vector<juce::Component*> effectControls() const
    {
        // These six, plus a label and a control for each parameter, make up the visible children
        // of a slot with an effect. Callers dereference the pointers unchecked, so controlsOf has
        // to have found all of them.
        return { typeBox, onButton, moveLeftButton, moveRightButton, mixLabel, mixSlider };
    }
};

/** The type box lists every type from the empty one on, the add-effect box every other type;
    the filter's type is a parameter with its own choices. */
bool sortComboBox (juce::ComboBox& box, ColumnControls& found)
{
    // The first item is enough to tell the boxes apart. False means the box belongs to a
    // parameter, and sortChild then files it under paramControls.
    if (box.getItemText (0) == effectTypeName (emptyEffect))
        found.typeBox = &box;
    else if (box.getItemText (0) == effectTypeName (distortionEffect))
        found.addEffectBox = &box;
    else
        return false;

    return true;
}

void sortChild (juce::Component& child, ColumnControls& found)
{
    // The order of the tests matters. A combo box that sortComboBox turns down falls through to
    // the last branch and becomes a parameter control. The first slider met is taken as the mix
    // slider and later ones as parameters, so the column has to add its mix slider before the
    // parameter sliders.
    if (auto* button = dynamic_cast<juce::TextButton*> (&child))
    {
        // Any text other than "ON" or "<" counts as the move-right button, so a further text
        // button in the column would overwrite that pointer.
        const auto text = button->getButtonText();
        (text == "ON" ? found.onButton : text == "<" ? found.moveLeftButton : found.moveRightButton) = button;
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&child))
    {
        // The mix label is known by its text alone, so a parameter named "Mix" would be taken for
        // it and leave paramLabels one short.
        if (label->getText() == "Mix")
            found.mixLabel = label;
        else
            found.paramLabels.push_back (label);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&child); box != nullptr && sortComboBox (*box, found))
        return;
    else if (auto* slider = dynamic_cast<juce::Slider*> (&child); slider != nullptr && found.mixSlider == nullptr)
        found.mixSlider = slider;
    else
        found.paramControls.push_back (&child);
}

ColumnControls controlsOf (FxSlotColumn& column)
{
    ColumnControls found;

    // Visits direct children only. The labels inside sliders and combo boxes are one level deeper,
    // so they don't mix with the parameter names.
    for (auto* child : column.getChildren())
        sortChild (*child, found);

    return found;
}

FxSlotColumn& columnOf (FxChainView& view, int slot)
{
    // Relies on the view having its columns as its only children, in slot order. The first
    // FxChainView test checks their number and positions. The slot has to be below
    // FxChain::numSlots, since the cast result is dereferenced unchecked.
    return *dynamic_cast<FxSlotColumn*> (view.getChildComponent (slot));
}

ColumnControls controlsOf (FxChainView& view, int slot)
{
    return controlsOf (columnOf (view, slot));
}

/** Clicks a button with the mouse at its centre, after checking that it is what lies there. */
void click (juce::Button& button)
{
    // In a test the top-level component is the view or column itself, as nothing is on the
    // desktop. It has to be visible, because getComponentAt finds nothing inside an invisible
    // component.
    auto* top = button.getTopLevelComponent();
    const auto centre = button.getLocalBounds().getCentre();
    // A fatal assertion in a helper leaves only the helper: the click is skipped, the failure is
    // recorded and the calling test goes on.
    ASSERT_EQ (top->getComponentAt (top->getLocalPoint (&button, centre)), &button);

    const auto position = centre.toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (
        juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, position, now, 1, false);
    // Calls through the base class because Component has these handlers public while Button
    // overrides them as protected.
    juce::Component& target = button;
    target.mouseDown (event);
    target.mouseUp (event);
}

/** Picks a type the way a user can: from the add-effect box of an empty slot, otherwise from the
    type box. */
void chooseType (ColumnControls& controls, int type)
{
    // Only one of the two boxes is visible at a time, depending on whether the slot holds an
    // effect.
    auto& box = controls.addEffectBox->isVisible() ? *controls.addEffectBox : *controls.typeBox;
    // Item ids are the type plus one, because JUCE uses id 0 for "nothing selected". The
    // add-effect box has no empty entry, so asking for emptyEffect on a slot that is already empty
    // fails here.
    ASSERT_GE (box.indexOfItemId (type + 1), 0) << effectTypeName (type) << " is not offered";
    // The synchronous notification means the column has handled the choice, and rebuilt its
    // parameter controls, before this returns. The caller's ColumnControls is then out of date.
    box.setSelectedId (type + 1, juce::sendNotificationSync);
}

/** Expects a column to show exactly one slot of the chain's staging settings. */
void expectShows (FxSlotColumn& column, const FxSlotParams& slot)
{
    // Collects the controls afresh, so it can be called right after a change of type without stale
    // pointers.
    const auto controls = controlsOf (column);
    const auto count = effectParameterCount (slot.type);
    const auto hasEffect = slot.type != emptyEffect;

    EXPECT_EQ (controls.typeBox->getSelectedId(), slot.type + 1);
    EXPECT_EQ (controls.onButton->getToggleState(), slot.enabled);
    EXPECT_NEAR (controls.mixSlider->getValue(), slot.mix, sliderStepTolerance);
    EXPECT_EQ (controls.addEffectBox->isVisible(), !hasEffect);
    EXPECT_EQ (controls.addEffectBox->getText(), FxSlotColumn::addEffectText);
    // The box keeps no selection: after a type was picked from it, it is back at id 0 with its
    // prompt text, ready for the next time the slot is empty.
    EXPECT_EQ (controls.addEffectBox->getSelectedId(), 0);

    for (auto* control : controls.effectControls())
        EXPECT_EQ (control->isVisible(), hasEffect);

    // Both sizes are asserted before the loop indexes the lists. An empty slot has a count of 0
    // and ends here with no parameter controls at all.
    ASSERT_EQ ((int) controls.paramControls.size(), count);
    ASSERT_EQ ((int) controls.paramLabels.size(), count);

    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (getEffectParamInfo (slot.type, i).name);
        const auto value = slot.params[(size_t) i];
        EXPECT_EQ (controls.paramLabels[(size_t) i]->getText(), getEffectParamInfo (slot.type, i).name);

        if (auto* box = dynamic_cast<juce::ComboBox*> (controls.paramControls[(size_t) i]))
        {
            // Choices are stored as their index in a float, so 2.0 is shown as id 3. The value is
            // rounded but not limited here, so this helper suits stored values within the choices;
            // the test for out-of-range values compares ids itself.
            EXPECT_EQ (box->getSelectedId(), juce::roundToInt (value) + 1);
        }
        else
        {
            // A slider can only show a stored value inside its range.
            auto& slider = dynamic_cast<juce::Slider&> (*controls.paramControls[(size_t) i]);
            EXPECT_NEAR (slider.getValue(), juce::jlimit (slider.getMinimum(), slider.getMaximum(), (double) value),
                         sliderStepTolerance);
        }
    }
}

/** The label a slider shows its value in, or a combo box its item in; the test fails without one. */
juce::Label& textLabelOf (juce::Component& control)
{
    for (auto* child : control.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    // A function returning a reference can't use a fatal assertion, which returns nothing.
    // GoogleTest reports the uncaught exception as a failure of the running test.
    throw std::logic_error ("a control without a text label");
}

/** Expects a label to draw its whole text in its own font, neither squashed nor cut short. */
void expectTextFits (juce::Label& label)
{
    SCOPED_TRACE ("'" + label.getText() + "'");
    // Font and border come from the label's current look and feel, the same source its drawing
    // uses, so the result holds for that look only. The label needs its final bounds before this
    // is called.
    auto& lookAndFeel = label.getLookAndFeel();
    const auto font = lookAndFeel.getLabelFont (label);
    const auto textArea = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    EXPECT_TRUE (label.getText().isNotEmpty());
    // A label would squeeze or shorten a text that is too long without any error, so the
    // unsqueezed width is compared with the room inside the border.
    EXPECT_LE (font.getStringWidthFloat (label.getText()), (float) textArea.getWidth());
    EXPECT_LE (font.getHeight(), (float) textArea.getHeight());
}

std::vector<juce::Component*> visibleChildren (juce::Component& parent)
{
    std::vector<juce::Component*> visible;
    // isVisible() reads the child's own flag, not whether it is on screen, so this works for a
    // column whose parent was never shown. The result keeps the child order.
    for (auto* child : parent.getChildren())
        if (child->isVisible())
            visible.push_back (child);
    return visible;
}

TEST (FxChainView, ColumnsShareTheWidthAndTheLastTakesTheRest)
{
    struct Case
    {
        int width, height;
        juce::String title;
        std::array<int, 5> columnWidths;
        int columnTop, columnHeight;
    };

    // The margins are 4 on each side. 1164 - 8 = 1156, a fifth of which is 231 rounded down; four
    // columns take 924 and the last gets 232. At width 250 a fifth would be 48, but columns keep
    // 60, so four take 240 of the 242 and 2 remain. A title moves the top from 4 to 19. At height
    // 10 that would pass the bottom margin, so the top stops at 6 with height 0.
    const Case cases[] = {
        { layerViewWidth, layerViewHeight, "Transient", { 231, 231, 231, 231, 232 }, 19, columnHeight },
        { layerViewWidth, 172, {}, { 231, 231, 231, 231, 232 }, 4, 164 },
        { 250, layerViewHeight, {}, { 60, 60, 60, 60, 2 }, 4, 180 },
        { 250, 10, "Sub", { 60, 60, 60, 60, 2 }, 6, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " '" + c.title + "'");
        PreparedChain prepared;
        FxChainView view (prepared.chain, Palette::layer[0], c.title);
        view.setBounds (0, 0, c.width, c.height);

        // Checked before columnOf is used, which takes child numbers for slot numbers.
        ASSERT_EQ (view.getNumChildComponents(), FxChain::numSlots);
        // Starts at the left margin and adds each expected width, so a gap or an overlap between
        // neighbours fails as well as a wrong width.
        auto x = 4;

        for (int slot = 0; slot < FxChain::numSlots; ++slot)
        {
            SCOPED_TRACE ("slot " + juce::String (slot));
            const auto expected = juce::Rectangle<int> (x, c.columnTop, c.columnWidths[(size_t) slot], c.columnHeight);
            EXPECT_EQ (columnOf (view, slot).getBounds(), expected);
            x += c.columnWidths[(size_t) slot];
        }
    }
}

TEST (FxSlotColumn, ControlsAreLaidOutInAHeaderAndRowsWithTheirNamesOnTheLeft)
{
    struct Case
    {
        int type, height;
        int rowHeight;
    };

    // The rows start at y = 4 + 20 + 3 = 27 and end 4 above the bottom, with 4 between the mix
    // row and the parameter rows.
    const Case cases[] = {
        { compressorEffect, columnHeight, 20 }, // 130 / 6, at most 20
        { delayEffect, columnHeight, 20 },      // 130 / 3
        { reverbEffect, 100, 16 },              // 65 / 4
        { compressorEffect, 80, 16 },           // 45 / 6 is below the minimum row height
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (effectTypeName (c.type) + " at height " + juce::String (c.height));
        PreparedChain prepared;
        prepared.chain.setSlotType (0, c.type);
        FxSlotColumn column (prepared.chain, 0, Palette::layer[1]);
        column.setBounds (0, 0, columnWidth, c.height);
        const auto controls = controlsOf (column);

        // The header runs from x = 5 to 226, an inset of 5 on both sides of the 231. The four
        // controls fill it with gaps of 2, 3 and 2: 5 to 31, 33 to 65, 68 to 198 and 200 to 226.
        EXPECT_EQ (controls.moveLeftButton->getBounds(), juce::Rectangle<int> (5, 4, 26, 20));
        EXPECT_EQ (controls.onButton->getBounds(), juce::Rectangle<int> (33, 4, 32, 20));
        EXPECT_EQ (controls.typeBox->getBounds(), juce::Rectangle<int> (68, 4, 130, 20));
        EXPECT_EQ (controls.moveRightButton->getBounds(), juce::Rectangle<int> (200, 4, 26, 20));
        // Covers the whole header, on top of the four controls above. They can share the place
        // because an empty slot shows this box and a filled one shows the others.
        EXPECT_EQ (controls.addEffectBox->getBounds(), juce::Rectangle<int> (5, 4, 221, 20));

        const auto areaBottom = c.height - 4;
        const auto expectRow = [&] (juce::Component& name, juce::Component& control, int rowTop)
        {
            // Cuts a row off at the bottom of the area but never gives it a negative height. For
            // the compressor at height 80 the area ends at 76: the mix row is 27 to 43, the first
            // parameter 47 to 63, the second 63 to 76 with 13 left, and the others sit at 76 with
            // height 0.
            const auto rowBottom = std::min (rowTop + c.rowHeight, std::max (areaBottom, rowTop));
            EXPECT_EQ (name.getBounds(), juce::Rectangle<int> (5, rowTop, 74, rowBottom - rowTop));
            EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (79, rowTop, 147, rowBottom - rowTop));
            return rowBottom;
        };

        auto rowTop = expectRow (*controls.mixLabel, *controls.mixSlider, 27) + 4;

        for (size_t i = 0; i < controls.paramControls.size(); ++i)
        {
            SCOPED_TRACE ("parameter " + juce::String ((int) i));
            // The limit on the top matters when the gap of 4 or the rows before it have used up
            // the area: a row then starts at the bottom edge, not below it.
            rowTop = expectRow (*controls.paramLabels[i], *controls.paramControls[i], std::min (rowTop, areaBottom));
        }
    }
}

TEST (FxSlotColumn, TheOnSwitchIsReadableWhenOnInEveryRowColour)
{
    std::vector<juce::Colour> colours (Palette::layer.begin(), Palette::layer.end());
    colours.push_back (Palette::accent); // the master row's

    for (const auto colour : colours)
    {
        SCOPED_TRACE (colour.toDisplayString (false));
        PreparedChain prepared;
        prepared.chain.setSlotType (0, compressorEffect);
        FxSlotColumn column (prepared.chain, 0, colour);
        // The ColumnControls is a temporary, but the button belongs to the column, so the
        // reference stays good after it is gone.
        const auto& on = *controlsOf (column).onButton;
        // Ties the switch's background to the row colour first; otherwise the contrast below could
        // be measured against a colour the button doesn't use.
        EXPECT_EQ (on.findColour (juce::TextButton::buttonOnColourId), colour);
        EXPECT_GE (Palette::contrastRatio (colour, on.findColour (juce::TextButton::textColourOnId)), 4.5);
    }
}

TEST (FxSlotColumn, TheMixSliderAndEveryParameterControlLineUp)
{
    // Starting at distortionEffect leaves out the empty type, which has no parameter controls to
    // compare.
    for (int type = distortionEffect; type < numEffectTypes; ++type)
    {
        SCOPED_TRACE (effectTypeName (type));
        PreparedChain prepared;
        prepared.chain.setSlotType (0, type);
        FxSlotColumn column (prepared.chain, 0, Palette::layer[0]);
        column.setBounds (0, 0, columnWidth, columnHeight);
        const auto controls = controlsOf (column);
        const auto mix = controls.mixSlider->getBounds();
        // Bounds of the value box are relative to its slider. They can be compared between sliders
        // because the sliders themselves are shown to share x and width.
        const auto mixValueBox = textLabelOf (*controls.mixSlider).getBounds();
        // Without this a column that built no parameter controls would pass, as the loop below
        // would have nothing to check.
        ASSERT_EQ ((int) controls.paramControls.size(), effectParameterCount (type));

        for (size_t i = 0; i < controls.paramControls.size(); ++i)
        {
            SCOPED_TRACE (controls.paramLabels[i]->getText());
            auto& control = *controls.paramControls[i];
            EXPECT_EQ (control.getX(), mix.getX());
            EXPECT_EQ (control.getWidth(), mix.getWidth());
            EXPECT_EQ (controls.paramLabels[i]->getX(), controls.mixLabel->getX());
            EXPECT_EQ (controls.paramLabels[i]->getWidth(), controls.mixLabel->getWidth());

            // Choice boxes have no separate value box, so for them the outer bounds are all there
            // is to line up.
            if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            {
                EXPECT_EQ (slider->getTextBoxWidth(), controls.mixSlider->getTextBoxWidth());
                EXPECT_EQ (textLabelOf (*slider).getX(), mixValueBox.getX());
                EXPECT_EQ (textLabelOf (*slider).getWidth(), mixValueBox.getWidth());
            }
        }
    }
}

TEST (FxSlotColumn, EveryValueTextAndNameShowsInFullAtMinimumMaximumAndDefault)
{
    // Both objects live outside the loops, so they outlive the columns that use them.
    juce::LookAndFeel_V4 plain;
    ThudcraftLookAndFeel thudcraft;
    const std::pair<const char*, juce::LookAndFeel*> lookAndFeels[] = { { "plain", &plain }, { "Thudcraft", &thudcraft } };

    for (const auto& [lookAndFeelName, lookAndFeel] : lookAndFeels)
    {
        for (int type = distortionEffect; type < numEffectTypes; ++type)
        {
            SCOPED_TRACE (juce::String (lookAndFeelName) + " look, " + effectTypeName (type));
            PreparedChain prepared;
            prepared.chain.setSlotType (0, type);
            FxSlotColumn column (prepared.chain, 0, Palette::layer[0]);
            // Set before the bounds and before the controls are collected, since a slider may
            // rebuild its text label when its look and feel changes.
            column.setLookAndFeel (lookAndFeel);
            column.setBounds (0, 0, columnWidth, columnHeight);
            // Collected once per type: refresh() keeps the existing controls while the slot's type
            // stays the same, so the pointers hold through the loops below.
            const auto controls = controlsOf (column);

            for (const auto mix : { 0.0f, 1.0f })
            {
                prepared.chain.setSlotMix (0, mix);
                column.refresh();
                expectTextFits (*controls.mixLabel);
                expectTextFits (textLabelOf (*controls.mixSlider));
            }

            for (int i = 0; i < effectParameterCount (type); ++i)
            {
                const auto info = getEffectParamInfo (type, i);
                SCOPED_TRACE (info.name);
                auto& control = *controls.paramControls[(size_t) i];
                expectTextFits (*controls.paramLabels[(size_t) i]);

                std::vector<float> values{ info.minimumFloat(), info.maximumFloat(), info.defaultFloat() };
                // Minimum, maximum and default would miss the choices in between, and the longest
                // name may be one of those.
                for (int choice = 0; choice < info.choiceNames().size(); ++choice)
                    values.push_back ((float) choice);

                for (const auto value : values)
                {
                    prepared.chain.setSlotParameter (0, i, value);
                    // The value was set on the chain, not through the control, so the column has
                    // to be told to read it again.
                    column.refresh();
                    auto& text = textLabelOf (control);

                    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
                    {
                        // Makes sure the label shows the new value; otherwise the fit would be
                        // measured on an older text.
                        EXPECT_EQ (text.getText(), slider->getTextFromValue (value)) << "the text shows the value";
                    }

                    expectTextFits (text);
                }
            }

            // Lets go of the look and feel while both it and the column still exist.
            column.setLookAndFeel (nullptr);
        }
    }
}

TEST (FxSlotColumn, ValuesReadWithTheirUnits)
{
    struct Case
    {
        int type, index;
        float value;
        const char* text;
    };

    // The number of decimals depends on the parameter: 4000 Hz has none, 0.1 ms one and -24.00 dB
    // two. Units follow after a space, except ":1", which is joined to the number, and the reverb
    // value stands without a unit.
    const Case cases[] = {
        { distortionEffect, 1, 4000.0f, "4000 Hz" },
        { distortionEffect, 1, 18000.0f, "18000 Hz" },
        { distortionEffect, 2, -24.0f, "-24.00 dB" },
        { compressorEffect, 1, 4.0f, "4.00:1" },
        { compressorEffect, 2, 0.1f, "0.1 ms" },
        { transientShaperEffect, 0, -100.0f, "-100.0 %" },
        { reverbEffect, 0, 0.5f, "0.50" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (effectTypeName (c.type) + " " + getEffectParamInfo (c.type, c.index).name);
        PreparedChain prepared;
        prepared.chain.setSlotType (0, c.type);
        // Set before the column is built, so the constructor has to pick the value up without a
        // refresh.
        prepared.chain.setSlotParameter (0, c.index, c.value);
        FxSlotColumn column (prepared.chain, 0, Palette::layer[0]);
        column.setBounds (0, 0, columnWidth, columnHeight);

        EXPECT_EQ (textLabelOf (*controlsOf (column).paramControls[(size_t) c.index]).getText(), juce::String (c.text));
    }
}

TEST (FxSlotColumn, AnEmptySlotShowsOnlyTheAddEffectBoxUntilATypeIsChosen)
{
    for (int type = distortionEffect; type < numEffectTypes; ++type)
    {
        SCOPED_TRACE (effectTypeName (type));
        PreparedChain prepared;
        FxSlotColumn column (prepared.chain, 1, Palette::layer[3]);
        column.setBounds (0, 0, columnWidth, columnHeight);
        auto controls = controlsOf (column);

        EXPECT_EQ (visibleChildren (column), (std::vector<juce::Component*>{ controls.addEffectBox }));
        // The wording is written out here, while expectShows compares with the constant, so a
        // change of the constant is noticed.
        EXPECT_EQ (controls.addEffectBox->getText(), "+ add effect");
        EXPECT_EQ (controls.addEffectBox->findColour (juce::ComboBox::textColourId), Palette::textDim);
        // Item i holds type i + 1, as the empty type is left out.
        ASSERT_EQ (controls.addEffectBox->getNumItems(), numEffectTypes - 1);
        for (int item = 0; item < controls.addEffectBox->getNumItems(); ++item)
            EXPECT_EQ (controls.addEffectBox->getItemText (item), effectTypeName (item + 1));

        // Applies whatever is pending first, so the block after the choice reflects that choice.
        prepared.appliedByTheNextBlock();
        controls.addEffectBox->setSelectedId (type + 1, juce::sendNotificationSync);

        EXPECT_EQ (prepared.chain.getSlot (1).type, type);
        EXPECT_EQ (prepared.appliedByTheNextBlock(), prepared.chain.getStaging());
        controls = controlsOf (column);
        // The six general controls plus a name and a control for each parameter: for the
        // compressor, with five parameters, 6 + 10 = 16.
        EXPECT_EQ ((int) visibleChildren (column).size(), 6 + 2 * effectParameterCount (type));
        expectShows (column, prepared.chain.getSlot (1));

        // Going back to the empty type has to undo it all: the slot in the chain, the visible
        // controls and the parameter controls.
        controls.typeBox->setSelectedId (emptyEffect + 1, juce::sendNotificationSync);

        EXPECT_EQ (prepared.chain.getSlot (1).type, emptyEffect);
        EXPECT_EQ (prepared.appliedByTheNextBlock(), prepared.chain.getStaging());
        controls = controlsOf (column);
        EXPECT_EQ (visibleChildren (column), (std::vector<juce::Component*>{ controls.addEffectBox }));
        expectShows (column, prepared.chain.getSlot (1));
    }
}

TEST (FxSlotColumn, ChoosingATypeBuildsItsControlsWithTheDefaults)
{
    PreparedChain prepared;
    FxSlotColumn column (prepared.chain, 2, Palette::layer[2]);
    column.setBounds (0, 0, columnWidth, columnHeight);
    expectShows (column, prepared.chain.getSlot (2));

    // The same column goes through the types one after another, so the first is picked from the
    // add-effect box and the rest from the type box, each replacing the controls of the one
    // before.
    for (int type = distortionEffect; type <= limiterEffect; ++type)
    {
        SCOPED_TRACE (effectTypeName (type));
        auto controls = controlsOf (column);
        chooseType (controls, type);

        const auto slot = prepared.chain.getSlot (2);
        ASSERT_EQ (slot.type, type);

        // Runs over all stored parameters, not just those the type uses, so values left from the
        // previous type can't survive in the unused places.
        for (int i = 0; i < maxEffectParameters; ++i)
            EXPECT_EQ (slot.params[(size_t) i], getEffectParamInfo (type, i).defaultFloat());

        expectShows (column, slot);
        controls = controlsOf (column);

        for (int i = 0; i < effectParameterCount (type); ++i)
        {
            const auto info = getEffectParamInfo (type, i);
            auto* box = dynamic_cast<juce::ComboBox*> (controls.paramControls[(size_t) i]);
            auto* slider = dynamic_cast<juce::Slider*> (controls.paramControls[(size_t) i]);
            // Together the two assertions make sure exactly one cast succeeded, so the else branch
            // below can use the slider without a null check.
            ASSERT_EQ (box != nullptr, info.isChoice()) << info.name;
            ASSERT_EQ (slider != nullptr, !info.isChoice()) << info.name;

            if (box != nullptr)
            {
                const auto choices = info.choiceNames();
                ASSERT_EQ (box->getNumItems(), choices.size());
                for (int item = 0; item < choices.size(); ++item)
                    EXPECT_EQ (box->getItemText (item), choices[item]);
            }
            else
            {
                EXPECT_EQ (slider->getMinimum(), info.minimum) << info.name;
                EXPECT_EQ (slider->getMaximum(), info.maximum) << info.name;
                EXPECT_EQ (slider->getInterval(), info.step) << info.name;
                EXPECT_EQ (slider->getNumDecimalPlacesToDisplay(), info.decimalPlaces) << info.name;
            }

            // The controls were built after setBounds, so the column has to lay them out itself
            // when the type changes.
            EXPECT_FALSE (controls.paramControls[(size_t) i]->getBounds().isEmpty()) << info.name;
        }
    }

    auto controls = controlsOf (column);
    chooseType (controls, emptyEffect);
    EXPECT_EQ (prepared.chain.getSlot (2).type, emptyEffect);
    expectShows (column, prepared.chain.getSlot (2));
    // What remains is the add-effect box and the six general controls, which are hidden but not
    // deleted.
    EXPECT_EQ (column.getNumChildComponents(), 7) << "the parameter controls are gone";
}

TEST (FxSlotColumn, ChoosingATypeResetsTheSlotAndKeepsAMixAboveZero)
{
    struct Case
    {
        float mixBefore;
        bool enabledBefore;
        float expectedMix;
    };

    // A mix of 0 is raised to 1 when a type is chosen, while 0.4 and 1 are kept. The slot ends up
    // switched on whether it was on before or not.
    const Case cases[] = { { 0.0f, false, 1.0f }, { 0.4f, false, 0.4f }, { 0.4f, true, 0.4f }, { 1.0f, true, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mix " + juce::String (c.mixBefore) + (c.enabledBefore ? " on" : " off"));
        PreparedChain prepared;
        FxChainParams before;
        before.types[1] = delayEffect;
        before.enabled[1] = c.enabledBefore;
        before.mix[1] = c.mixBefore;
        // The delay uses the first two values. The rest are filled with non-zero numbers to show
        // that choosing the reverb resets every place: its own three to 0.5, 0.5 and 1, the others
        // to 0.
        before.params[1] = { 1500.0f, 80.0f, 3.0f, 4.0f, 5.0f, 6.0f };
        prepared.chain.load (before);

        FxSlotColumn column (prepared.chain, 1, Palette::layer[3]);
        column.setBounds (0, 0, columnWidth, columnHeight);
        auto controls = controlsOf (column);
        chooseType (controls, reverbEffect);

        const auto slot = prepared.chain.getSlot (1);
        EXPECT_TRUE (slot.enabled);
        EXPECT_EQ (slot.mix, c.expectedMix);
        EXPECT_EQ (slot.params, (std::array<float, maxEffectParameters>{ 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f }));
        expectShows (column, slot);
        EXPECT_EQ (prepared.appliedByTheNextBlock(), prepared.chain.getStaging());
    }
}

TEST (FxSlotColumn, EveryEditReachesTheStagingAndIsPublished)
{
    PreparedChain prepared;
    FxChainView view (prepared.chain, Palette::layer[4], "Sub");
    view.setBounds (0, 0, layerViewWidth, layerViewHeight);
    // A new component is invisible until told otherwise, and click would then find no button under
    // the mouse.
    view.setVisible (true);
    auto controls = controlsOf (view, 3);
    chooseType (controls, filterEffect);
    // Collected again because choosing the filter has just created the parameter controls that the
    // edits use.
    controls = controlsOf (view, 3);

    struct Edit
    {
        const char* what;
        std::function<void()> make;
        std::function<bool (const FxSlotParams&)> isStaged;
    };

    // The edits run in this order on one slot and build on each other: choosing the type switched
    // it on, so the first click has to switch it off and the second on again. The lambdas refer to
    // the controls collected above, which stay valid because none of the edits changes the effect
    // type. For the filter's own type, id 3 is stored as 2.
    const Edit edits[] = {
        { "switch off", [&] { click (*controls.onButton); }, [] (const FxSlotParams& s) { return !s.enabled; } },
        { "switch on", [&] { click (*controls.onButton); }, [] (const FxSlotParams& s) { return s.enabled; } },
        { "mix", [&] { controls.mixSlider->setValue (0.37, juce::sendNotificationSync); },
          [] (const FxSlotParams& s) { return std::abs (s.mix - 0.37f) < 1.0e-6f; } },
        { "filter type",
          [&] { dynamic_cast<juce::ComboBox&> (*controls.paramControls[0]).setSelectedId (3, juce::sendNotificationSync); },
          [] (const FxSlotParams& s) { return s.params[0] == 2.0f; } },
        { "cutoff",
          [&] { dynamic_cast<juce::Slider&> (*controls.paramControls[1]).setValue (440.0, juce::sendNotificationSync); },
          [] (const FxSlotParams& s) { return s.params[1] == 440.0f; } },
        { "resonance",
          [&] { dynamic_cast<juce::Slider&> (*controls.paramControls[2]).setValue (2.5, juce::sendNotificationSync); },
          [] (const FxSlotParams& s) { return s.params[2] == 2.5f; } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        // Takes over earlier changes, so the count read next includes them and the difference
        // comes from this edit alone.
        prepared.appliedByTheNextBlock();
        const auto countBefore = prepared.chain.getAppliedPublishCount();

        edit.make();

        EXPECT_TRUE (edit.isStaged (prepared.chain.getSlot (3)));
        EXPECT_EQ (prepared.appliedByTheNextBlock(), prepared.chain.getStaging());
        // The count is of publishes the audio side has applied, so it is read after the block on
        // the line above. Exactly one more means the edit was neither lost nor published twice.
        EXPECT_EQ (prepared.chain.getAppliedPublishCount(), countBefore + 1);
    }

    for (int slot = 0; slot < FxChain::numSlots; ++slot)
    {
        if (slot != 3)
        {
            EXPECT_EQ (prepared.chain.getSlot (slot).type, emptyEffect) << "slot " << slot;
        }
    }
}

TEST (FxChainView, MoveButtonsSwapWholeSlotsAndTheViewFollows)
{
    PreparedChain prepared;
    FxChainParams settings;
    settings.types = { distortionEffect, compressorEffect, filterEffect, bitcrusherEffect, limiterEffect };
    settings.enabled = { true, false, true, true, true };
    settings.mix = { 1.0f, 0.4f, 0.7f, 0.5f, 0.9f };
    // Slots 1 and 2 differ in type, switch, mix and parameters, so a swap that forgets one of
    // these shows up.
    settings.params[1] = { -30.0f, 8.0f, 12.0f, 300.0f, 6.0f, 0.0f };
    settings.params[2] = { 2.0f, 5000.0f, 3.0f, 0.0f, 0.0f, 0.0f };
    prepared.chain.load (settings);

    FxChainView view (prepared.chain, Palette::accent, {});
    view.setBounds (0, 0, layerViewWidth, 172);
    // Needed by click, which finds no button in an invisible view.
    view.setVisible (true);
    prepared.appliedByTheNextBlock();

    struct Move
    {
        int column;
        bool right;
        int swappedA, swappedB; // -1 when nothing moves
    };

    // The moves act on the result of the ones before. The first swaps slots 1 and 2, the next two
    // press at the ends, where there is no neighbour, the fourth swaps 1 and 2 back, and the last
    // swaps 3 and 4.
    const Move moves[] = { { 1, true, 1, 2 }, { 0, false, -1, -1 }, { 4, true, -1, -1 }, { 2, false, 1, 2 }, { 4, false, 3, 4 } };

    for (const auto& move : moves)
    {
        SCOPED_TRACE ((move.right ? "> on slot " : "< on slot ") + juce::String (move.column));
        // A copy taken before the click, on which the expected swap is carried out by hand.
        auto expected = prepared.chain.getStaging();
        const auto countBefore = prepared.chain.getAppliedPublishCount();

        if (move.swappedA >= 0)
        {
            const auto a = (size_t) move.swappedA, b = (size_t) move.swappedB;
            std::swap (expected.types[a], expected.types[b]);
            std::swap (expected.enabled[a], expected.enabled[b]);
            std::swap (expected.mix[a], expected.mix[b]);
            std::swap (expected.params[a], expected.params[b]);
        }

        // Collected for each move, since a swap changes the types in two columns and with them
        // their parameter controls.
        const auto controls = controlsOf (view, move.column);
        click (move.right ? *controls.moveRightButton : *controls.moveLeftButton);

        EXPECT_EQ (prepared.chain.getStaging(), expected);
        EXPECT_EQ (prepared.appliedByTheNextBlock(), expected);
        // A press at either end changes nothing and publishes nothing, so the count stays as it
        // was.
        EXPECT_EQ (prepared.chain.getAppliedPublishCount(), countBefore + (move.swappedA >= 0 ? 1 : 0));

        for (int slot = 0; slot < FxChain::numSlots; ++slot)
        {
            SCOPED_TRACE ("column " + juce::String (slot));
            expectShows (columnOf (view, slot), FxSlotParams::of (expected, slot));
        }
    }
}

TEST (FxChainView, RefreshRereadsEveryColumnAfterTheChainChanged)
{
    PreparedChain prepared;
    FxChainView view (prepared.chain, Palette::layer[0], "Transient");
    view.setBounds (0, 0, layerViewWidth, layerViewHeight);

    FxChainParams preset;
    preset.types = { reverbEffect, filterEffect, emptyEffect, compressorEffect, transientShaperEffect };
    preset.enabled = { true, false, false, true, false };
    preset.mix = { 0.3f, 1.0f, 0.0f, 0.66f, 0.5f };
    preset.params[0] = { 0.8f, 0.2f, 0.4f, 0.0f, 0.0f, 0.0f };
    preset.params[1] = { 1.0f, 250.0f, 4.5f, 0.0f, 0.0f, 0.0f };
    preset.params[3] = { -40.0f, 10.0f, 1.5f, 500.0f, 3.0f, 0.0f };
    preset.params[4] = { 60.0f, -25.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    prepared.chain.load (preset);

    // Loading goes straight to the chain, which doesn't tell the view, so the column still shows
    // the empty slot it was built with.
    EXPECT_EQ (controlsOf (view, 0).typeBox->getSelectedId(), emptyEffect + 1) << "a view shows changes only on refresh";
    view.refresh();

    for (int slot = 0; slot < FxChain::numSlots; ++slot)
    {
        SCOPED_TRACE ("column " + juce::String (slot));
        expectShows (columnOf (view, slot), prepared.chain.getSlot (slot));

        // The refresh had to create these controls after the view got its size, so they need a
        // layout of their own.
        for (auto* control : controlsOf (view, slot).paramControls)
            EXPECT_FALSE (control->getBounds().isEmpty());
    }

    // The opposite direction: after clearing, the refresh has to remove the parameter controls and
    // bring back the add-effect boxes.
    prepared.chain.clear();
    view.refresh();

    for (int slot = 0; slot < FxChain::numSlots; ++slot)
    {
        SCOPED_TRACE ("cleared column " + juce::String (slot));
        expectShows (columnOf (view, slot), prepared.chain.getSlot (slot));
    }
}

TEST (FxSlotColumn, AChoiceShowsTheNearestChoiceAndTheFirstForNegativeValues)
{
    struct Case
    {
        float stored;
        int shownId;
    };

    // Stored values are rounded to an index and kept within the choices, and the id is one more:
    // 1.4 gives index 1 and id 2, 1.6 gives index 2 and id 3. Below the range the first is shown,
    // and 7 shows the last, id 3.
    const Case cases[] = { { -1.0f, 1 }, { 0.0f, 1 }, { 1.4f, 2 }, { 1.6f, 3 }, { 7.0f, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stored " + juce::String (c.stored));
        PreparedChain prepared;
        FxChainParams settings;
        settings.types[0] = filterEffect;
        settings.enabled[0] = true;
        settings.mix[0] = 1.0f;
        settings.params[0][0] = c.stored;
        prepared.chain.load (settings);

        FxSlotColumn column (prepared.chain, 0, Palette::layer[0]);
        auto& box = dynamic_cast<juce::ComboBox&> (*controlsOf (column).paramControls[0]);
        EXPECT_EQ (box.getSelectedId(), c.shownId);

        // The constructor and refresh() both have to follow this rule. The type is unchanged, so
        // the box reference is still good.
        column.refresh();
        EXPECT_EQ (box.getSelectedId(), c.shownId) << "after refresh";
    }
}

TEST (FxChainView, PaintsItsPanelColumnsAndTitle)
{
    // Title text in the first layer's red stands out from the panel and the first, empty column.
    const auto countTitlePixels = [] (const juce::Image& image)
    {
        // The area lies above y = 19, where columns start under a title, so it then holds the
        // title strip alone. Without a title the columns start at y = 4 and reach into it, and the
        // empty first column must not add red pixels.
        int count = 0;
        for (int y = 2; y < 16; ++y)
        {
            for (int x = 8; x < 120; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                count += pixel.getRed() > 100 && pixel.getRed() > 2 * pixel.getGreen() ? 1 : 0;
            }
        }
        return count;
    };

    for (const auto* title : { "Transient", "" })
    {
        SCOPED_TRACE (title);
        PreparedChain prepared;
        prepared.chain.setSlotType (4, compressorEffect);
        FxChainView view (prepared.chain, Palette::layer[0], title);
        view.setBounds (0, 0, layerViewWidth, layerViewHeight);

        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        // x = 2 is inside the left margin of 4, where the view's own background shows.
        EXPECT_EQ (image.getPixelAt (2, 100), Palette::panelRaised);
        // The first column starts at 4 and its controls end at 226 within it, so 227 hits the
        // column's bare background.
        EXPECT_EQ (image.getPixelAt (4 + 227, 100), Palette::panel) << "between the controls and the column's edge";
        EXPECT_EQ (countTitlePixels (image) > 0, juce::String (title).isNotEmpty());
    }

    PreparedChain prepared;
    FxChainView narrow (prepared.chain, Palette::layer[0], "Transient");
    narrow.setBounds (0, 0, 250, layerViewHeight);
    const auto image = narrow.createComponentSnapshot (narrow.getLocalBounds());
    // The last column starts at 4 + 4 * 60 = 244 and is 2 wide, so x = 245 lies inside it and
    // would show the column's colour if it painted.
    EXPECT_EQ (image.getPixelAt (245, 100), Palette::panelRaised) << "a 2-wide column paints nothing";
}
} // namespace
