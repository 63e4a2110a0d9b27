/*
 * Tests one layer's row of controls against the layer it edits: layout, colours and texts, the
 * values each control shows and writes, sample loading and stepping, the effects view and the
 * painted background. The fixture owns a processor, a session and a folder for samples, and
 * makeRow puts a row on top of them. Tests then go one of two ways: they operate a control and
 * read the layer's parameters, or they change the layer and call refresh before reading the
 * controls. Buttons need the message loop to deliver a click, while boxes and knobs are set with
 * synchronous notification.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "library/KickSession.h"
#include "editor/KnobValues.h"
#include "editor/LayerRow.h"
#include "engine/KickParamInfo.h"
#include "editor/Palette.h"
#include "editor/SampleEnvelopeView.h"
#include "support/KickParamFields.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

namespace
{
constexpr double fileRate = 44100.0;
// Time given to the message loop after a posted click, before its result is read.
constexpr int clickDeliveryMs = 30;

/** A row for one layer of a fresh processor, at its design size, with a folder for the samples
    the test writes. */
class LayerRowTest : public ::testing::Test
{
protected:
    // A second call destroys the earlier row, so references obtained through child must not be
    // used after it. Parameters set before the call are what the new row starts with.
    LayerRow& makeRow (int layerIndex = 0)
    {
        row = std::make_unique<LayerRow> (processor, session, layerIndex);
        row->setBounds (0, 0, LayerRow::designWidth, LayerRow::designHeight);
        return *row;
    }

    // Needs makeRow first, as it goes through the current row. It throws both for an unknown ID
    // and for a component of another type, so a test stops there with the ID in the message.
    template <typename Type>
    Type& child (const juce::String& id)
    {
        if (auto* found = dynamic_cast<Type*> (row->findChildWithID (id)))
            return *found;

        throw std::runtime_error ("no child " + id.toStdString() + " of the expected type");
    }

    // Files land in one shared folder, so samples written by the same test are neighbours for the
    // step buttons.
    juce::File writeSine (const juce::String& name, double frequency)
    {
        return test::writeWav (folder.file (name), test::sine (frequency, 0.5, fileRate), fileRate);
    }

    // triggerClick posts the click instead of running it, so the loop must run before the caller
    // looks at the outcome.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        test::runMessageLoop (clickDeliveryMs);
    }

    // Members are destroyed in reverse order, so the row goes first while the processor and
    // session it refers to still exist. Keep it last.
    ThudcraftAudioProcessor processor;
    KickSession session{ processor };
    test::TempFolder folder;
    std::unique_ptr<LayerRow> row;
};

struct BoundsCase
{
    const char* id;
    juce::Rectangle<int> bounds;
};

TEST_F (LayerRowTest, ControlsSitWhereTheDesignSizeLaysThemOut)
{
    makeRow();

    // The numbers fit together: the name ends at 8 + 85 = 93, where the previous button starts,
    // and the load button ends at 121 + 199 = 320, two pixels before the next button. Both views
    // end at x = 1172, as 8 + 1164 and 358 + 814 show.
    const BoundsCase cases[] = {
        { "fxView", { 8, 8, 1164, 188 } },
        { "sampleView", { 358, 8, 814, 188 } },
        { "nameLabel", { 8, 8, 85, 20 } },
        { "prevSampleButton", { 93, 8, 26, 20 } },
        { "loadButton", { 121, 8, 199, 20 } },
        { "nextSampleButton", { 322, 8, 26, 20 } },
        { "muteButton", { 8, 30, 24, 18 } },
        { "soloButton", { 36, 30, 24, 18 } },
        { "lockButton", { 64, 30, 24, 18 } },
        { "keyTrackToggle", { 96, 30, 88, 18 } },
        { "phaseInvertToggle", { 190, 30, 158, 18 } },
        { "rootLabel", { 8, 50, 36, 18 } },
        { "rootNoteBox", { 44, 50, 62, 18 } },
        { "rootOctaveBox", { 110, 50, 52, 18 } },
        { "engineBox", { 170, 50, 118, 18 } },
        { "rootModeLabel", { 294, 50, 54, 18 } },
    };

    // The loop below asks only for a plain Component, so the real types of the two views are
    // checked here.
    EXPECT_NO_THROW (child<SampleEnvelopeView> ("sampleView"));
    EXPECT_NO_THROW (child<FxChainView> ("fxView"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (child<juce::Component> (c.id).getBounds(), c.bounds);
    }

    const char* knobIds[] = { "gainKnob", "panKnob", "pitchKnob", "fineKnob", "delayKnob" };
    // Knobs repeat every 68 pixels and are 66 wide, one pixel in from the caption on both sides.
    // The caption ends at 99 + 15 = 114, exactly where the knob begins.
    for (int i = 0; i < LayerRow::numKnobs; ++i)
    {
        SCOPED_TRACE (knobIds[i]);
        // The caption right above its knob, in a readable size.
        EXPECT_EQ (child<juce::Slider> (knobIds[i]).getBounds(), juce::Rectangle<int> (9 + 68 * i, 114, 66, 55));
        EXPECT_EQ (child<juce::Label> (juce::String (knobIds[i]) + "Caption").getBounds(),
                   juce::Rectangle<int> (8 + 68 * i, 99, 68, 15));
        EXPECT_GE (child<juce::Label> (juce::String (knobIds[i]) + "Caption").getFont().getHeight(), 12.0f);
    }
}

TEST_F (LayerRowTest, EachRowWearsItsLayersNameColourAndTexts)
{
    const char* names[] = { "Transient", "Punch", "Top Kick", "Crunch/Bass", "Sub" };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (names[i]);
        // The row is rebuilt for each layer, so children have to be looked up again in every
        // round. After the loop the row of layer 4 remains, and the text checks further down read
        // that one.
        makeRow (i);
        const auto colour = Palette::layer[(size_t) i];

        EXPECT_EQ (child<juce::Label> ("nameLabel").getText(), names[i]);
        EXPECT_EQ (child<juce::Label> ("nameLabel").findColour (juce::Label::textColourId), colour);
        EXPECT_EQ (child<juce::Button> ("muteButton").findColour (juce::TextButton::buttonOnColourId), colour);
        EXPECT_EQ (child<juce::Button> ("soloButton").findColour (juce::TextButton::buttonOnColourId), colour);
        // The strip colours differ in brightness, so one fixed text colour may not suit them all;
        // the contrast is therefore measured for each layer on both switches.
        for (const auto* id : { "muteButton", "soloButton" })
            EXPECT_GE (Palette::contrastRatio (colour, child<juce::Button> (id).findColour (juce::TextButton::textColourOnId)),
                       4.5)
                << id << " is readable when on";
        EXPECT_EQ (child<juce::Slider> ("gainKnob").findColour (juce::Slider::rotarySliderFillColourId), colour);
    }

    EXPECT_EQ (child<juce::Button> ("muteButton").getButtonText(), "M");
    EXPECT_EQ (child<juce::Button> ("soloButton").getButtonText(), "S");
    EXPECT_EQ (child<juce::Button> ("keyTrackToggle").getButtonText(), "Key-Track");
    EXPECT_EQ (child<juce::Button> ("phaseInvertToggle").getButtonText(), "Phase Invert");
    EXPECT_EQ (child<juce::Button> ("prevSampleButton").getTooltip(), "Load previous sample in the same folder");
    EXPECT_EQ (child<juce::Button> ("nextSampleButton").getTooltip(), "Load next sample in the same folder");
    EXPECT_EQ (child<juce::Button> ("lockButton").getTooltip(), "Lock this sample for RANDOM (won't be re-rolled)");
    EXPECT_EQ (child<juce::Button> ("lockButton").findColour (juce::DrawableButton::backgroundOnColourId),
               juce::Colour (0xffa8730a));
    EXPECT_EQ (child<juce::Label> ("rootLabel").getText(), "Root:");
    EXPECT_EQ (child<juce::Label> ("gainKnobCaption").getText(), "Gain");
    EXPECT_EQ (child<juce::Label> ("delayKnobCaption").getText(), "Delay");
}

// The pointer to member lets one table name the parameter behind a knob, so the same loop can set
// it before the row exists and read it after a turn.
struct KnobCase
{
    const char* id;
    double minimum, maximum;
    RelaxedAtomic<float> LayerParams::*value;
    float startValue, turnedValue;
    const char* startText;
};

// Start and turned values lie inside the range, on the 0.01 step and away from zero, so neither
// clamping nor snapping alters them and a knob that ignored its layer would be noticed.
const KnobCase knobCases[] = {
    { "gainKnob", -10.0, 10.0, &LayerParams::gainDb, -3.5f, 7.25f, "-3.5 dB" },
    { "panKnob", -1.0, 1.0, &LayerParams::pan, 0.25f, -0.75f, "R 25 %" },
    { "pitchKnob", -12.0, 12.0, &LayerParams::pitch, -5.0f, 11.5f, "-5.00 st" },
    { "fineKnob", -100.0, 100.0, &LayerParams::fine, 33.0f, -64.5f, "+33.0 ct" },
    { "delayKnob", 0.0, 200.0, &LayerParams::delayMs, 12.5f, 180.25f, "12.5 ms" },
};

TEST_F (LayerRowTest, KnobsStartAtTheLayerValuesAndWriteThemAsTheyTurn)
{
    auto& params = processor.layer (2).params;
    // Written before the row is made, because this test is about what the knobs show without any
    // refresh.
    for (const auto& c : knobCases)
        (params.*c.value).set (c.startValue);

    makeRow (2);

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.id);
        auto& knob = child<juce::Slider> (c.id);

        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 64);
        EXPECT_EQ (knob.getTextBoxHeight(), 13);
        EXPECT_DOUBLE_EQ (knob.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), c.maximum);
        EXPECT_DOUBLE_EQ (knob.getInterval(), 0.01);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);
        EXPECT_FLOAT_EQ ((float) knob.getValue(), c.startValue);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), c.startText) << "the number with its unit";
        EXPECT_FLOAT_EQ ((params.*c.value).get(), c.startValue) << "showing the value must not write it";

        // The synchronous notification runs the knob's callback before setValue returns, so the
        // parameter can be read on the next line.
        knob.setValue (c.turnedValue, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ ((params.*c.value).get(), c.turnedValue);
    }
}

TEST_F (LayerRowTest, KnobsTakeRangeStepCaptionAndTextFromTheParameterTable)
{
    const std::pair<const char*, LayerParamId> knobs[] = {
        { "gainKnob", LayerParamId::gainDb }, { "panKnob", LayerParamId::pan },       { "pitchKnob", LayerParamId::pitch },
        { "fineKnob", LayerParamId::fine },   { "delayKnob", LayerParamId::delayMs },
    };

    makeRow (4);

    for (const auto& [id, param] : knobs)
    {
        const auto& info = getKickParamInfo (param);
        SCOPED_TRACE (info.id);
        auto& knob = child<juce::Slider> (id);

        // Compared with the table exactly and not with numbers written here, so changing a range
        // in the table needs no change in this test.
        EXPECT_EQ (knob.getMinimum(), info.minimum);
        EXPECT_EQ (knob.getMaximum(), info.maximum);
        EXPECT_EQ (knob.getInterval(), info.step);
        EXPECT_EQ (child<juce::Label> (juce::String (id) + "Caption").getText(), info.name);

        // The digits the knob derives from its step are the ones the table writes.
        EXPECT_EQ (knob.getNumDecimalPlacesToDisplay(), info.decimalPlaces);

        // Tries both ends and points between the steps. For pan, 0.137 gives -1 + 0.274 = -0.726,
        // which the knob snaps to -0.73; the text is therefore compared for the value read back,
        // not for the one put in.
        for (const auto fraction : { 0.0, 0.137, 0.5, 0.81, 1.0 })
        {
            knob.setValue (info.minimum + fraction * (info.maximum - info.minimum), juce::dontSendNotification);
            const auto value = knob.getValue();
            EXPECT_EQ (knob.getTextFromValue (value), KnobValues::textFor (info, value));
        }

        // Typed text goes back to the same value.
        knob.setValue (info.minimum, juce::dontSendNotification);
        knob.setValue (knob.getValueFromText (KnobValues::textFor (info, info.maximum)), juce::sendNotificationSync);
        // The layer stores floats, so the value is compared with the table's maximum as a float.
        EXPECT_EQ (test::layerParamValue (processor.layer (4).params, param), info.maximumFloat());
    }
}

struct SwitchCase
{
    const char* id;
    RelaxedAtomic<bool> LayerParams::*value;
};

TEST_F (LayerRowTest, SwitchesToggleTheirLayerFlagsAndTheLockTouchesNothing)
{
    auto& params = processor.layer (1).params;
    makeRow (1);

    const SwitchCase cases[] = {
        { "muteButton", &LayerParams::mute },
        { "soloButton", &LayerParams::solo },
        { "keyTrackToggle", &LayerParams::keyTrack },
        { "phaseInvertToggle", &LayerParams::phase },
    };

    // The first click has to switch on and the second off, which relies on the four flags being
    // off in a new layer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& button = child<juce::Button> (c.id);

        click (button);
        EXPECT_TRUE (button.getToggleState());
        EXPECT_TRUE ((params.*c.value).get());

        click (button);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_FALSE ((params.*c.value).get());
    }

    EXPECT_FALSE (row->isLocked());
    // The lock has its own state outside the layer's parameters, so after the click the four flags
    // must still be off and the root still be 60 and detected.
    click (child<juce::Button> ("lockButton"));
    EXPECT_TRUE (row->isLocked());

    for (const auto& c : cases)
        EXPECT_FALSE ((params.*c.value).get()) << c.id;
    EXPECT_EQ (params.rootNote.get(), 60);
    EXPECT_TRUE (params.rootDetected.get());
}

TEST_F (LayerRowTest, EngineBoxListsTheEnginesAndWritesTheChoice)
{
    makeRow();
    auto& box = child<juce::ComboBox> ("engineBox");

    // Item IDs are the engine's number plus one, because a ComboBox uses 0 for no selection: ID 4
    // stores engine 3 and ID 1 stores engine 0.
    const char* engines[] = { "RubberBand", "Spectral", "SoundTouch", "Granular" };
    ASSERT_EQ (box.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), engines[i]);
    }

    EXPECT_EQ (box.getSelectedId(), 2) << "a new layer plays through Spectral";

    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.layer (0).params.pitchEngine.get(), 3);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.layer (0).params.pitchEngine.get(), 0);
}

TEST_F (LayerRowTest, EngineBoxTooltipNamesTheCurrentEngineAndFollowsItsChanges)
{
    makeRow();
    auto& box = child<juce::ComboBox> ("engineBox");
    auto& params = processor.layer (0).params;

    // A step performs its change and then states which engine the tooltip must describe.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int expectedType;
    };

    // The steps share one row and run in order, so each starts with the tooltip the previous one
    // left. The last writes the parameter behind the row's back and therefore needs refresh, while
    // the box picks update the tooltip by themselves.
    const Step steps[] = {
        { "a new layer", [] {}, spectralEngine },
        { "chosen in the box", [&] { box.setSelectedId (granularEngine + 1, juce::sendNotificationSync); }, granularEngine },
        { "chosen again", [&] { box.setSelectedId (rubberBandEngine + 1, juce::sendNotificationSync); }, rubberBandEngine },
        { "set by a preset or the host",
          [&]
          {
              params.pitchEngine.set (soundTouchEngine);
              row->refresh();
          },
          soundTouchEngine },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        const auto tooltip = box.getTooltip();
        EXPECT_TRUE (tooltip.startsWith ("Pitch engine: " + pitchEngineName (step.expectedType) + ".")) << tooltip;
        EXPECT_TRUE (tooltip.contains (pitchEngineDescription (step.expectedType))) << tooltip;

        // Finding the right description is not enough: text left over from an earlier engine would
        // still pass, so the other descriptions must be absent.
        for (int other = 0; other < numPitchEngineTypes; ++other)
        {
            if (other != step.expectedType)
            {
                EXPECT_FALSE (tooltip.contains (pitchEngineDescription (other))) << tooltip;
            }
        }
    }
}

// The IDs are the picks made in the two boxes and count from 1; the other fields are the note the
// layer should hold and what the boxes should then show.
struct RootCase
{
    int noteId, octaveId;
    int storedNote;
    const char* shownNote;
    const char* shownOctave;
};

TEST_F (LayerRowTest, RootBoxesStoreTheClampedNoteByHandAndShowWhatWasStored)
{
    makeRow();
    auto& params = processor.layer (0).params;
    auto& noteBox = child<juce::ComboBox> ("rootNoteBox");
    auto& octaveBox = child<juce::ComboBox> ("rootOctaveBox");

    ASSERT_EQ (noteBox.getNumItems(), 12);
    ASSERT_EQ (octaveBox.getNumItems(), 11);
    EXPECT_EQ (octaveBox.getItemText (0), "-2");
    EXPECT_EQ (octaveBox.getItemText (10), "8");

    // The note is (noteId - 1) + 12 * (octaveId - 1), so 10 and 5 give 9 + 48 = 57, an A2. The
    // last pair would give 11 + 120 = 131, beyond the MIDI limit, so 127 is stored and the note
    // box changes from B to G.
    const RootCase cases[] = {
        { 1, 1, 0, "C", "-2" },  { 1, 6, 60, "C", "3" },   { 10, 5, 57, "A", "2" },
        { 2, 6, 61, "C#", "3" }, { 8, 11, 127, "G", "8" }, { 12, 11, 127, "G", "8" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.noteId) + " / " + juce::String (c.octaveId));
        // Set back to detected in each round, so that the manual mark seen afterwards comes from
        // this pick and not from the one before.
        params.rootDetected.set (true);

        // A cleared note box makes every pick below a change that reaches onChange.
        noteBox.setSelectedId (0, juce::dontSendNotification);
        // The octave is set silently, so that the note pick alone triggers the write, with both
        // boxes already in place.
        octaveBox.setSelectedId (c.octaveId, juce::dontSendNotification);
        noteBox.setSelectedId (c.noteId, juce::sendNotificationSync);

        EXPECT_EQ (params.rootNote.get(), c.storedNote);
        EXPECT_FALSE (params.rootDetected.get());
        EXPECT_EQ (noteBox.getText(), c.shownNote);
        EXPECT_EQ (octaveBox.getText(), c.shownOctave);
        EXPECT_EQ (child<juce::Label> ("rootModeLabel").getText(), "(manual)");
    }
}

TEST_F (LayerRowTest, DetectedRootClearsTheManualMark)
{
    makeRow();
    auto& params = processor.layer (0).params;
    EXPECT_EQ (child<juce::Label> ("rootModeLabel").getText(), "");

    // Picks D by hand first, so that there is a manual mark for the detection to clear.
    child<juce::ComboBox> ("rootNoteBox").setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (child<juce::Label> ("rootModeLabel").getText(), "(manual)");

    // A 55 Hz sine is detected as pitch class A, placed at note 69.
    row->loadChosenFile (writeSine ("a55.wav", 55.0));

    EXPECT_TRUE (params.rootDetected.get());
    EXPECT_EQ (params.rootNote.get(), 69);
    EXPECT_EQ (child<juce::Label> ("rootModeLabel").getText(), "");
    // 69 is 5 * 12 + 9, so the pitch class is A; octaves start at -2, which makes it 5 - 2 = 3.
    EXPECT_EQ (child<juce::ComboBox> ("rootNoteBox").getText(), "A");
    EXPECT_EQ (child<juce::ComboBox> ("rootOctaveBox").getText(), "3");
}

TEST_F (LayerRowTest, WithoutSampleSteppingIsOffAndTheButtonAsksForOne)
{
    makeRow (4);
    auto& layer = processor.layer (4);
    auto& loadButton = child<juce::Button> ("loadButton");
    auto& prev = child<juce::Button> ("prevSampleButton");
    auto& next = child<juce::Button> ("nextSampleButton");

    EXPECT_EQ (loadButton.getButtonText(), "Load sample...");
    EXPECT_FALSE (prev.isEnabled());
    EXPECT_FALSE (next.isEnabled());

    // Loaded straight into the layer, so the row does not show it until refresh. The extra dot in
    // the name makes sure the button shows the full file name.
    ASSERT_TRUE (layer.loadSample (writeSine ("sub.kick.wav", 50.0), processor.getFormatManager()));
    row->refresh();
    EXPECT_EQ (loadButton.getButtonText(), "sub.kick.wav");
    EXPECT_TRUE (prev.isEnabled());
    EXPECT_TRUE (next.isEnabled());

    // Going back to empty checks that refresh also switches the step buttons off again, not only
    // on.
    layer.clearSample();
    row->refresh();
    EXPECT_EQ (loadButton.getButtonText(), "Load sample...");
    EXPECT_FALSE (prev.isEnabled());
    EXPECT_FALSE (next.isEnabled());
}

TEST_F (LayerRowTest, ChosenFileShowsItsNameOrLoadFailedKeepingTheSample)
{
    makeRow (1);
    auto& layer = processor.layer (1);
    auto& loadButton = child<juce::Button> ("loadButton");
    const auto good = writeSine ("punch.wav", 110.0);

    row->loadChosenFile (good);
    EXPECT_EQ (loadButton.getButtonText(), "punch.wav");
    EXPECT_EQ (layer.getFile(), good.getFullPathName());
    EXPECT_TRUE (child<juce::Button> ("nextSampleButton").isEnabled());

    // The extension is that of a sample but the content is plain text, so the failure has to come
    // from reading the file and not from filtering by name.
    const auto notAudio = folder.file ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not a sample"));
    row->loadChosenFile (notAudio);
    EXPECT_EQ (loadButton.getButtonText(), "Load failed: unreadable audio");
    // A failed load changes only the button's text; the layer goes on with the sample it had.
    EXPECT_EQ (layer.getFile(), good.getFullPathName());
}

TEST_F (LayerRowTest, StepButtonsLoadTheNeighbouringSamplesWrappingAround)
{
    makeRow (2);
    auto& layer = processor.layer (2);
    // The numbers in the names are compared as numbers: kick1, kick2, kick10. In plain text order
    // kick10 would come before kick2, and the first step from kick2 would wrap to kick1.
    const auto first = writeSine ("kick1.wav", 60.0);
    const auto second = writeSine ("kick2.wav", 70.0);
    const auto third = writeSine ("kick10.wav", 80.0);
    ASSERT_TRUE (layer.loadSample (second, processor.getFormatManager()));
    row->refresh();

    struct Step
    {
        const char* button;
        juce::File expected;
    };
    // Starts at kick2 and goes over the end once in each direction: next from kick10 gives kick1,
    // and previous from kick1 gives kick10. Each step continues from the sample the last one
    // loaded.
    const Step steps[] = { { "nextSampleButton", third },
                           { "nextSampleButton", first },
                           { "prevSampleButton", third },
                           { "prevSampleButton", second } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.button + juce::String (" to ") + step.expected.getFileName());
        click (child<juce::Button> (step.button));
        EXPECT_EQ (layer.getFile(), step.expected.getFullPathName());
        EXPECT_EQ (child<juce::Button> ("loadButton").getButtonText(), step.expected.getFileName());
    }
}

TEST_F (LayerRowTest, SampleButtonAsksTheOwnerForTheBrowserOfItsLayer)
{
    makeRow (3);
    // -1 is no layer, so it stays visible if the callback is not called.
    int askedFor = -1;
    row->onBrowseSamples = [&askedFor] (int layerIndex) { askedFor = layerIndex; };

    click (child<juce::Button> ("loadButton"));

    EXPECT_EQ (askedFor, 3);
}

TEST_F (LayerRowTest, EffectsShownSwapsTheChainViewAndTheControls)
{
    makeRow();
    // The previous and next buttons are left out on purpose, as they stay visible in both modes
    // and are checked on their own below.
    const char* controls[] = { "sampleView",       "nameLabel",       "loadButton",        "muteButton",      "soloButton",
                               "lockButton",       "keyTrackToggle",  "phaseInvertToggle", "rootLabel",       "rootNoteBox",
                               "rootOctaveBox",    "rootModeLabel",   "engineBox",         "gainKnob",        "panKnob",
                               "pitchKnob",        "fineKnob",        "delayKnob",         "gainKnobCaption", "panKnobCaption",
                               "pitchKnobCaption", "fineKnobCaption", "delayKnobCaption" };

    auto& fxView = child<juce::Component> ("fxView");
    // Later children are drawn over earlier ones, so the last child is the topmost.
    EXPECT_EQ (row->getChildComponent (row->getNumChildComponents() - 1), &fxView) << "the chain view lies above everything";

    // Shows first and hides second, so the way back is tested too: the controls must reappear
    // after having been hidden.
    for (const bool shown : { true, false })
    {
        SCOPED_TRACE (shown ? "shown" : "hidden");
        row->setEffectsShown (shown);

        EXPECT_EQ (fxView.isVisible(), shown);
        for (const auto* id : controls)
            EXPECT_EQ (child<juce::Component> (id).isVisible(), !shown) << id;
        EXPECT_TRUE (child<juce::Component> ("prevSampleButton").isVisible());
        EXPECT_TRUE (child<juce::Component> ("nextSampleButton").isVisible());
    }
}

TEST_F (LayerRowTest, RefreshReReadsEveryControlFromTheLayer)
{
    makeRow (3);
    auto& params = processor.layer (3).params;

    // Writes to the layer directly, as a preset or the host might, without the row's controls
    // taking part.
    for (const auto& c : knobCases)
        (params.*c.value).set (c.turnedValue);
    params.mute.set (true);
    params.solo.set (true);
    params.keyTrack.set (false);
    params.phase.set (true);
    params.pitchEngine.set (granularEngine);
    // 38 is 3 * 12 + 2, so the boxes should show D and octave 3 - 2 = 1.
    params.rootNote.set (38);
    params.rootDetected.set (false);

    row->refresh();

    for (const auto& c : knobCases)
        EXPECT_FLOAT_EQ ((float) child<juce::Slider> (c.id).getValue(), c.turnedValue) << c.id;
    EXPECT_TRUE (child<juce::Button> ("muteButton").getToggleState());
    EXPECT_TRUE (child<juce::Button> ("soloButton").getToggleState());
    EXPECT_FALSE (child<juce::Button> ("keyTrackToggle").getToggleState());
    EXPECT_TRUE (child<juce::Button> ("phaseInvertToggle").getToggleState());
    EXPECT_EQ (child<juce::ComboBox> ("engineBox").getText(), "Granular");
    EXPECT_EQ (child<juce::ComboBox> ("rootNoteBox").getText(), "D");
    EXPECT_EQ (child<juce::ComboBox> ("rootOctaveBox").getText(), "1");
    EXPECT_EQ (child<juce::Label> ("rootModeLabel").getText(), "(manual)");
    // Filling the boxes could run the same code as a pick by hand and store the note again, so the
    // parameter is checked after the display.
    EXPECT_EQ (params.rootNote.get(), 38) << "showing the root must not rewrite it";
}

TEST_F (LayerRowTest, RefreshMakesTheChainViewReReadItsChain)
{
    makeRow (1);
    auto& chain = processor.layer (1).chain;
    // Slots count from 0 and type 0 is empty. Changing the chain directly leaves the view behind
    // until the row's refresh passes the call on.
    chain.setSlotType (2, 4);
    row->refresh();

    std::vector<juce::ComboBox*> typeBoxes;
    // The type boxes sit two levels down, inside the columns, so child cannot reach them. They are
    // told from other boxes by their first item, "-- Empty --", and collected in child order,
    // which the check below takes as slot order.
    for (auto* column : child<FxChainView> ("fxView").getChildren())
        for (auto* control : column->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (control); box != nullptr && box->getItemText (0) == "-- Empty --")
                typeBoxes.push_back (box);

    ASSERT_EQ (typeBoxes.size(), 5u);
    // Box IDs are the type plus one: type 4 in slot 2 shows as ID 5, and the empty slots show as
    // ID 1.
    for (size_t slot = 0; slot < typeBoxes.size(); ++slot)
        EXPECT_EQ (typeBoxes[slot]->getSelectedId(), slot == 2 ? 5 : 1) << "slot " << slot;
}

TEST_F (LayerRowTest, PaintFillsARoundedPanelWithTheLayerStripOnItsLeft)
{
    makeRow (2);
    // The image starts out fully transparent, so an alpha of 0 later means that nothing was
    // painted there.
    juce::Image image (juce::Image::ARGB, LayerRow::designWidth, LayerRow::designHeight, true);
    {
        // The graphics context lives in its own block, so drawing is finished before pixels are
        // read.
        juce::Graphics g (image);
        row->paint (g);
    }

    // Along y = 100, x = 1 lies outside the panel, x = 3 in the coloured strip and x = 6 in the
    // panel itself. The point at y = 201 is below the child views, which end at 8 + 188 = 196.
    EXPECT_EQ (image.getPixelAt (3, 100), Palette::layer[2]);
    EXPECT_EQ (image.getPixelAt (6, 100), Palette::panelRaised);
    EXPECT_EQ (image.getPixelAt (600, 201), Palette::panelRaised);
    EXPECT_EQ (image.getPixelAt (1, 100).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the corner is rounded";
}
} // namespace
