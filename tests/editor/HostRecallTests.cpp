/*
 * Checks that a layer's controls and the host's parameters stay in step in both directions, and
 * that saved state reaches an editor that is already open. Two tests build a bare LayerRow on a
 * processor and a session, then either drive its controls and read the recorded host events, or
 * set host parameters and let the row follow. The last one uses a full editor: a second processor
 * and session write a state block, the rig's processor takes it in, and the editor's content is
 * told to follow. Clicks are delivered through the message loop, so it has to run before their
 * effect is checked.
 */
#include <gtest/gtest.h>

#include "editor/LayerRow.h"
#include "editor/ThudcraftAudioProcessorEditor.h"
#include "files/SettingsFiles.h"
#include "state/ProcessorState.h"
#include "support/MessageLoop.h"
#include "support/ParameterEvents.h"
#include "support/TestAudio.h"

namespace
{
// Looks among the direct children only and throws when the ID is unknown or the component has
// another type, so a renamed control fails its test with a name instead of crashing on a null
// pointer.
template <typename Type>
Type& childWithId (juce::Component& parent, const juce::String& id)
{
    auto* found = dynamic_cast<Type*> (parent.findChildWithID (id));

    if (found == nullptr)
        throw std::runtime_error ("no child " + id.toStdString());

    return *found;
}

// The press position is fixed at the component's centre whatever position is passed, so a drag's
// distance is measured from there; a caller has to start its drag at the centre too.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             component.getLocalBounds().getCentre().toFloat(), now, 1, false);
}

/** Drags a rotary knob upwards by a number of pixels, as a user would. */
void dragUp (juce::Slider& knob, float pixels)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseAt (knob, centre));

    // Sends one move for each 10 pixels, so 60 pixels make six moves. Y grows downwards, hence the
    // negative offset for an upward drag.
    for (float moved = 10.0f; moved <= pixels; moved += 10.0f)
        knob.mouseDrag (mouseAt (knob, centre.translated (0.0f, -moved)));

    knob.mouseUp (mouseAt (knob, centre.translated (0.0f, -pixels)));
}

TEST (HostRecall, AKnobDragIsOneGestureAndAClickOnASwitchAnother)
{
    ThudcraftAudioProcessor processor;
    KickSession session (processor);
    // Layers are counted from 0 here and in the parameter IDs, so row 1 belongs to "layer1_...".
    LayerRow row (processor, session, 1);
    row.setBounds (0, 0, LayerRow::designWidth, LayerRow::designHeight);
    // Created after the row, so that the list holds what the drag causes and not what building the
    // row may do.
    test::ParameterEvents events (processor);

    dragUp (childWithId<juce::Slider> (row, "gainKnob"), 60.0f);

    const auto gain = events.eventsFor ("layer1_gainDb");
    // A gesture needs a begin, at least one value and an end, so three events are the least; how
    // many values lie between depends on the moves.
    ASSERT_GE (gain.size(), 3u);
    EXPECT_EQ (gain.front(), "begin layer1_gainDb");
    EXPECT_EQ (gain.back(), "end layer1_gainDb");
    // A begin for each mouse move would still pass the front and back checks, so the begins are
    // counted as well.
    EXPECT_EQ (std::count_if (gain.begin(), gain.end(), [] (const auto& e) { return e.startsWith ("begin"); }), 1);
    EXPECT_GT (processor.layer (1).params.gainDb.get(), 0.0f);
    EXPECT_EQ (events.events().size(), gain.size()) << "a gain drag touches no other parameter";

    events.clear();
    childWithId<juce::Button> (row, "muteButton").triggerClick();
    // triggerClick only posts the click; without running the loop the event list would still be
    // empty.
    test::runMessageLoop (30);
    EXPECT_EQ (events.events(),
               (std::vector<juce::String>{ "begin layer1_mute", "value layer1_mute 1.0000", "end layer1_mute" }));
    EXPECT_TRUE (processor.layer (1).params.mute.get());
}

TEST (HostRecall, KnobsAndSwitchesFollowTheHostsAutomation)
{
    ThudcraftAudioProcessor processor;
    KickSession session (processor);
    LayerRow row (processor, session, 3);
    row.setBounds (0, 0, LayerRow::designWidth, LayerRow::designHeight);
    auto& hostParameters = processor.getHostParameters();

    // The host speaks in normalised values from 0 to 1, so 1.0 is the top of the pitch range,
    // shown by the knob as 12 semitones, and for a switch it means on.
    hostParameters.find (LayerParamId::pitch, 3)->setValue (1.0f);
    hostParameters.find (LayerParamId::solo, 3)->setValue (1.0f);
    row.followParameters();

    EXPECT_DOUBLE_EQ (childWithId<juce::Slider> (row, "pitchKnob").getValue(), 12.0);
    EXPECT_TRUE (childWithId<juce::Button> (row, "soloButton").getToggleState());
}

/** An editor on a processor that keeps its kick in the state block, with a library. */
struct StatefulEditorRig
{
    // The settings and the library path are put in place before the editor is created, so that it
    // opens with them. The cast yields null if the processor hands back another kind of editor.
    StatefulEditorRig()
    {
        SettingsFiles::writeUiScale (1.0f);
        SettingsFiles::markSplashShown();
        folder.file ("Lib").createDirectory();
        session.setLibraryPath (folder.file ("Lib").getFullPathName());
        editor.reset (dynamic_cast<ThudcraftAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    }

    // The processor remembers its active editor, so it must be told to forget it before the editor
    // is destroyed. This body runs before the members go, while processor and session still exist.
    ~StatefulEditorRig()
    {
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
    }

    // Declaration order is construction order: the processor receives factories bound to a session
    // whose constructor has not run yet, so they must not use it until the rig is complete. The
    // session in turn needs a finished processor.
    test::TempFolder folder;
    ThudcraftAudioProcessor processor{ ThudcraftAudioProcessorEditor::factoryFor (session), KickSession::codecFor (session) };
    KickSession session{ processor };
    std::unique_ptr<ThudcraftAudioProcessorEditor> editor;
};

TEST (HostRecall, AStateRestoredWhileTheEditorIsOpenShowsEverywhereWithTheMissingSampleNamed)
{
    StatefulEditorRig rig;
    const auto library = rig.folder.file ("Lib");
    library.getChildFile ("Transient").createDirectory();
    const auto present = test::writeWav (library.getChildFile ("Transient/click.wav"), test::sine (900.0, 0.1, 44100.0), 44100.0);

    // The state another session saved: a sample here, one that is gone, a lock, a preset name.
    struct SavedKick
    {
        // The empty first argument leaves out the editor factory, as this processor is only there
        // to write a state block. The codec is what ties the session's own data, such as locks and
        // the preset path, to that block.
        ThudcraftAudioProcessor processor{ {}, KickSession::codecFor (session) };
        KickSession session{ processor };
    } saved;
    saved.session.setLibraryPath (library.getFullPathName());
    ASSERT_TRUE (saved.processor.layer (0).loadSample (present, saved.processor.getFormatManager()));
    // The stored path has a placeholder and backslashes, yet the row is expected to show just the
    // last part, "gone.wav".
    saved.processor.layer (1).missingSample = "%LibraryPath%\\Punch\\gone.wav";
    saved.session.setLocked (2, true);
    saved.session.setPresetPath (library.getChildFile ("Presets/Deep/Rumble.tcpreset").getFullPathName());
    saved.processor.masterParams().volumeDb = -7.0f;
    saved.processor.loopOnHold().loopOnHold = true;
    juce::MemoryBlock block;
    saved.processor.getStateInformation (block);

    auto& content = rig.editor->getContent();
    rig.processor.setStateInformation (block.getData(), (int) block.getSize());
    content.followProcessor(); // what the editor's timer does

    EXPECT_EQ (content.presetNameButton.getButtonText(), "Rumble");
    EXPECT_DOUBLE_EQ (content.volumeSlider.getValue(), -7.0);
    EXPECT_TRUE (content.loopButton.getToggleState());
    EXPECT_EQ (childWithId<juce::Button> (content.getLayerRow (0), "loadButton").getButtonText(), "click.wav");

    auto& missing = childWithId<juce::TextButton> (content.getLayerRow (1), "loadButton");
    EXPECT_EQ (missing.getButtonText(), "Missing: gone.wav");
    EXPECT_TRUE (missing.getTooltip().contains ("gone.wav"));
    EXPECT_TRUE (childWithId<juce::Button> (content.getLayerRow (2), "lockButton").getToggleState());
    EXPECT_TRUE (content.getLayerRow (2).isLocked());

    // The lock belongs to the kick, not to the row, so the project saves it.
    childWithId<juce::Button> (content.getLayerRow (4), "lockButton").triggerClick();
    // The click was only posted, so the session learns of the lock while the loop runs.
    test::runMessageLoop (30);
    EXPECT_TRUE (rig.session.isLocked (4));
}
} // namespace
