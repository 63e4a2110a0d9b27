/*
 * Works the undo history through the editor as a user would: made-up mouse events turn a knob, and
 * key presses or button clicks step through the kicks. A drag must end with the undo buttons
 * hearing the release, and followProcessor then brings the window up to date with the processor.
 * Host automation comes in through the message loop instead and must leave the history without a
 * step.
 */
#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/LayerRow.h"
#include "editor/UndoButtons.h"
#include "support/MessageLoop.h"

/** Undo and redo in the window: a knob drag is one step, the keys and the buttons step back and
    forth and the window shows each kick, and automation is no step. */
namespace
{
// The mouse-down position is the component's centre whatever the position passed, so a drag event
// made here carries its distance from the centre. A drag therefore has to start with a press at
// the centre, as dragUp does.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             component.getLocalBounds().getCentre().toFloat(), now, 1, false);
}

// The cast gives null both for a missing child and for one that is not a slider. Throwing then
// fails the test with the knob's id instead of returning a reference to nothing.
juce::Slider& knob (ThudcraftEditorContent& content, int layer, const juce::String& id)
{
    auto* found = dynamic_cast<juce::Slider*> (content.getLayerRow (layer).findChildWithID (id));
    if (found == nullptr)
        throw std::runtime_error ("no knob " + id.toStdString());
    return *found;
}

/** Drags a knob upwards in steps of ten pixels, the undo buttons hearing the mouse as they do
    on screen, and lets the editor's timer follow after every step. */
void dragUp (ThudcraftEditorContent& content, juce::Slider& slider, float pixels)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseAt (slider, centre));

    for (float moved = 10.0f; moved <= pixels; moved += 10.0f)
    {
        slider.mouseDrag (mouseAt (slider, centre.translated (0.0f, -moved)));
        content.followProcessor();
    }

    // The release lies at the full length of the drag, for 60 pixels where the sixth and last step
    // left the mouse, so it moves the knob no further. Calling mouseUp directly reaches only the
    // object it is called on, hence the second call for the undo buttons.
    const auto release = mouseAt (slider, centre.translated (0.0f, -pixels));
    slider.mouseUp (release);
    content.getUndoButtons().mouseUp (release);
    content.followProcessor();
}

const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);

TEST (UndoButtons, AKnobDragIsOneStepThatTheKeysAndButtonsTakeBackAndForth)
{
    test::EditorRig rig;
    auto& c = rig.content();
    auto& undo = c.getUndoButtons();
    auto& gain = knob (c, 1, "gainKnob");
    EXPECT_FALSE (undo.undoButton.isEnabled());
    EXPECT_FALSE (undo.redoButton.isEnabled());

    dragUp (c, gain, 60.0f);
    const auto dragged = rig.processor.layer (1).params.gainDb.get();
    ASSERT_GT (dragged, 0.0f);
    EXPECT_EQ (undo.getHistory().undoSteps(), 1) << "the whole drag is one step";
    EXPECT_TRUE (undo.undoButton.isEnabled());

    ASSERT_TRUE (c.keyPressed (ctrlZ));
    c.followProcessor();
    EXPECT_EQ (rig.processor.layer (1).params.gainDb.get(), 0.0f);
    EXPECT_EQ (gain.getValue(), 0.0) << "the knob shows the kick brought back";
    EXPECT_FALSE (undo.undoButton.isEnabled());
    EXPECT_TRUE (undo.redoButton.isEnabled());

    // Each pass redoes with one of the two keys and then undoes with the button, so the next key
    // again has a step to redo. The last undo leaves one for the redo button below.
    for (const auto& redoKey : { ctrlShiftZ, ctrlY })
    {
        ASSERT_TRUE (c.keyPressed (redoKey));
        c.followProcessor();
        EXPECT_EQ (rig.processor.layer (1).params.gainDb.get(), dragged);
        EXPECT_NEAR (gain.getValue(), (double) dragged, 1.0e-6);

        // triggerClick only posts the click, so the message loop has to run before its effect can
        // be checked.
        undo.undoButton.triggerClick();
        test::runMessageLoop (30);
        c.followProcessor();
        EXPECT_EQ (rig.processor.layer (1).params.gainDb.get(), 0.0f);
    }

    undo.redoButton.triggerClick();
    test::runMessageLoop (30);
    EXPECT_EQ (rig.processor.layer (1).params.gainDb.get(), dragged);
}

TEST (UndoButtons, AutomationIsTakenInWithoutAStep)
{
    test::EditorRig rig;
    auto& c = rig.content();
    auto& undo = c.getUndoButtons();

    // The value is normalised, 0.75 of the way through the parameter's range, not a pitch. Waiting
    // 100 ms beyond takeInMs gives the change time to be taken in.
    rig.processor.getHostParameters().find (LayerParamId::pitch, 2)->setValueNotifyingHost (0.75f);
    test::runMessageLoop ((int) UndoButtons::takeInMs + 100);
    c.followProcessor();
    EXPECT_FALSE (undo.getHistory().canUndo());

    // An edit after it is one step, and undoing it keeps the automated pitch.
    dragUp (c, knob (c, 2, "gainKnob"), 40.0f);
    ASSERT_EQ (undo.getHistory().undoSteps(), 1);
    const auto automatedPitch = rig.processor.layer (2).params.pitch.get();
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (rig.processor.layer (2).params.gainDb.get(), 0.0f);
    EXPECT_EQ (rig.processor.layer (2).params.pitch.get(), automatedPitch);
}

TEST (UndoButtons, OtherKeysAreLeftAlone)
{
    test::EditorRig rig;
    auto& undo = rig.content().getUndoButtons();

    // Near misses of the shortcuts: Z without a modifier or with Alt, another letter with the
    // command key, and Y with Shift added.
    for (const auto& key : { juce::KeyPress ('z', {}, 0), juce::KeyPress ('z', juce::ModifierKeys::altModifier, 0),
                             juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress ('y', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0) })
        EXPECT_FALSE (undo.handleKey (key)) << key.getTextDescription();

    EXPECT_TRUE (undo.handleKey (ctrlZ)) << "taken even with nothing to undo, so the key does nothing else";
}
} // namespace
