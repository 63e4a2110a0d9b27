/*
 * Drives the plug-in's editor window with GoogleTest and compares what it shows with the state of
 * the processor, the session and the settings folder. Most tests build an EditorRig, act on a
 * component of its content and then read the result back. A click made with triggerClick is only
 * posted, so the message loop has to run before its effect can be checked, while resizes, slider
 * changes and direct callbacks act before they return. The tests share state outside the rig: the
 * scale file and the splash flag in the settings folder, and the static openAudioSettings hook. An
 * editor made by hand has to be reported to its processor with editorBeingDeleted before it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "editor/FxChainView.h"
#include "editor/KnobValues.h"
#include "editor/LayerRow.h"
#include "editor/MasterFxRow.h"
#include "editor/MasterMeterView.h"
#include "editor/Palette.h"
#include "editor/PresetBrowserPanel.h"
#include "editor/RandomFoldersPanel.h"
#include "editor/SampleBrowserPanel.h"
#include "editor/SettingsPanel.h"
#include "editor/ThudcraftAudioProcessorEditor.h"
#include "editor/UndoButtons.h"
#include "EditorRig.h"
#include "editor/WindowScale.h"
#include "engine/KickParamInfo.h"
#include "files/SettingsFiles.h"
#include "library/LibraryLink.h"
#include "library/StarterPresets.h"
#include "support/MessageGaps.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

namespace
{
/** A processor with an editor factory and a session without a library, as the plug-in makes
    them. */
struct EditedProcessor
{
    // Members are built in declaration order, so session is named here before its constructor has
    // run: the factory may keep hold of it but must not use it until an editor is made. On
    // destruction the session goes first, while the processor it was built with still exists.
    ThudcraftAudioProcessor processor{ ThudcraftAudioProcessorEditor::factoryFor (session) };
    KickSession session{ processor };
};

using test::EditorRig;

// Takes the notes that the on-screen controls have queued since the last call. Draining empties
// the queue, so a test can check the note-on, call this again after the release and find the
// note-off alone.
std::vector<juce::MidiMessage> drainScreenNotes (ThudcraftAudioProcessor& processor)
{
    juce::MidiBuffer midi;
    processor.screenNotes.drainInto (midi);
    std::vector<juce::MidiMessage> notes;
    // Iterating a MidiBuffer gives views into its own memory; getMessage makes messages that
    // outlive the local buffer.
    for (const auto event : midi)
        notes.push_back (event.getMessage());
    return notes;
}

// Pins the layout at scale 1.0, where window pixels and design units are the same. Bounds are
// relative to the direct parent, which is why Undo and Redo are listed from x = 0 inside their
// pair and not from x = 350.
TEST (Editor, TopBarLiesWhereTheDesignPutsIt)
{
    EditorRig rig;
    ASSERT_NE (rig.editor, nullptr);
    EXPECT_EQ (rig.editor->getWidth(), 1200);
    EXPECT_EQ (rig.editor->getHeight(), 1136);

    auto& c = rig.content();
    struct Case
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { "volume", c.volumeSlider, { 1136, 10, 54, 40 } },
        { "meter", static_cast<juce::Component&> (c.getMeter()), { 1004, 10, 128, 40 } },
        { "logo", c.logo, { 10, 10, 106, 40 } },
        { "Play", c.playButton, { 124, 10, 64, 40 } },
        { "Undo and Redo", c.getUndoButtons(), { 350, 14, 56, 32 } },
        { "Undo in its pair", c.getUndoButtons().undoButton, { 0, 0, 26, 32 } },
        { "Redo in its pair", c.getUndoButtons().redoButton, { 30, 0, 26, 32 } },
        { "Master FX", c.masterFxButton, { 412, 14, 86, 32 } },
        { "FX", c.fxButton, { 502, 14, 48, 32 } },
        { "<", c.prevPresetButton, { 570, 10, 24, 40 } },
        { "preset name", c.presetNameButton, { 598, 10, 174, 40 } },
        { ">", c.nextPresetButton, { 776, 10, 24, 40 } },
        { "Loop", c.loopButton, { 816, 10, 40, 40 } },
        { "RANDOM", c.randomButton, { 864, 10, 80, 40 } },
        { "Settings", c.settingsButton, { 952, 10, 40, 40 } },
    };

    for (const auto& expected : cases)
        EXPECT_EQ (expected.component.getBounds(), expected.bounds) << expected.name;

    // Rows are 204 high with a gap of 6, hence the step of 210. The row with index 4 starts at 69
    // + 840 = 909 and ends at 1113, which leaves 23 units to the bottom edge at 1136.
    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_EQ (c.getLayerRowBounds (i), juce::Rectangle<int> (10, 69 + 210 * i, 1180, 204)) << "row " << i;
}

// The master row takes 264 units from y = 69 and leaves 12 below it, so the first layer row moves
// from 69 to 345. That shift of 276 is also what the window grows by: 1136 + 276 = 1412.
TEST (Editor, MasterFxGrowsTheWindowAndMovesTheRowsDown)
{
    for (const auto scale : { 1.0f, 0.75f, 1.25f })
    {
        SCOPED_TRACE (scale);
        EditorRig rig (scale);
        EXPECT_EQ (rig.editor->getWidth(), juce::roundToInt (1200 * scale));
        EXPECT_EQ (rig.editor->getHeight(), juce::roundToInt (1136 * scale));

        auto& c = rig.content();
        // triggerClick posts a message instead of clicking at once. Without the short run of the
        // loop the checks below would still see the old state.
        c.masterFxButton.triggerClick();
        test::runMessageLoop (20);
        ASSERT_TRUE (c.isMasterFxShown());
        EXPECT_EQ (rig.editor->getHeight(), juce::roundToInt (1412 * scale));
        // The content keeps design units at any scale, so its height is 1412 here even when the
        // window at 0.75 is 1059 pixels high.
        EXPECT_EQ (c.getHeight(), 1412);
        EXPECT_TRUE (static_cast<juce::Component&> (c.getMasterRow()).isVisible());
        EXPECT_EQ (static_cast<juce::Component&> (c.getMasterRow()).getBounds(), juce::Rectangle<int> (10, 69, 1180, 264));
        EXPECT_EQ (c.getLayerRowBounds (0).getY(), 345);
        EXPECT_EQ (c.getLayerRowBounds (4).getY(), 345 + 4 * 210);

        c.masterFxButton.triggerClick();
        test::runMessageLoop (20);
        EXPECT_EQ (rig.editor->getHeight(), juce::roundToInt (1136 * scale));
        EXPECT_EQ (c.getLayerRowBounds (0).getY(), 69);
    }

    // Written out as plain numbers, so that the size at 75 % does not rest on the same
    // multiplication as the loop above: 1200 x 0.75 = 900 and 1136 x 0.75 = 852.
    EditorRig small (0.75f);
    EXPECT_EQ (small.editor->getWidth(), 900);
    EXPECT_EQ (small.editor->getHeight(), 852);
}

// Covers both directions: the knob writes volumeDb, and followVolume brings a value set elsewhere
// back to the knob. The range is checked once as plain numbers and once against the parameter
// info, so a change to either side shows up.
TEST (Editor, VolumeKnobWritesTheProcessorAndFollowsController7)
{
    EditorRig rig;
    auto& c = rig.content();

    EXPECT_EQ (c.volumeSlider.getMinimum(), -30.0);
    EXPECT_EQ (c.volumeSlider.getMaximum(), 10.0);
    EXPECT_EQ (c.volumeSlider.getInterval(), 0.1);
    EXPECT_EQ (c.volumeSlider.getValue(), 0.0);
    EXPECT_TRUE (c.volumeSlider.isDoubleClickReturnEnabled());
    EXPECT_EQ (c.volumeSlider.getDoubleClickReturnValue(), 0.0);

    // The synchronous notification calls the slider's listeners before setValue returns, so the
    // processor can be read on the next line without running the loop.
    c.volumeSlider.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.processor.masterParams().volumeDb, -6.0f);
    EXPECT_EQ (c.volumeSlider.getTextFromValue (c.volumeSlider.getValue()), "-6.0 dB");

    const auto& info = getKickParamInfo (MasterParamId::volumeDb);
    EXPECT_EQ (c.volumeSlider.getMinimum(), info.minimum);
    EXPECT_EQ (c.volumeSlider.getMaximum(), info.maximum);
    EXPECT_EQ (c.volumeSlider.getInterval(), info.step);
    EXPECT_EQ (c.volumeSlider.getDoubleClickReturnValue(), info.defaultValue);
    EXPECT_EQ (c.volumeSlider.getTextFromValue (-6.0), KnobValues::textFor (info, -6.0));

    rig.processor.masterParams().volumeDb = 4.5f; // as a controller 7 message sets it
    c.followVolume();
    EXPECT_DOUBLE_EQ (c.volumeSlider.getValue(), 4.5);

    // Differences of rounding size are not written back.
    rig.processor.masterParams().volumeDb = 4.5004f;
    // The knob moves in steps of 0.1, so 4.5004 still reads as 4.5 on it.
    c.followVolume();
    EXPECT_DOUBLE_EQ (c.volumeSlider.getValue(), 4.5);
    EXPECT_TRUE (c.volumeSlider.getTooltip().endsWith ("MIDI CC 7)"));
}

// The static openAudioSettings hook is what sets the two cases apart: with a function in it the
// content behaves as in the standalone, with null as in a plug-in. Only the first may show the
// notice and its button, and a single rendered block takes both away again.
TEST (Editor, WithoutAudioTheStandaloneSaysSoAndOffersTheAudioSettingsUntilABlockIsRendered)
{
    for (const auto standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        int settingsOpened = 0;
        // The lambda needs the explicit std::function because a lambda and nullptr share no common
        // type in a conditional expression. It refers to settingsOpened, which lives for one pass
        // of the loop, so the hook must be replaced before anything calls it later.
        ThudcraftEditorContent::openAudioSettings = standalone ? std::function<void()> ([&] { ++settingsOpened; }) : nullptr;
        EditorRig rig;
        auto& c = rig.content();

        c.followProcessor();
        EXPECT_FALSE (c.noAudioLabel.isVisible()) << "a moment without audio says nothing";

        // Waits out the notice delay with 100 ms to spare. The sleep blocks the message thread, so
        // followProcessor is called by hand afterwards to look at the time that has passed.
        juce::Thread::sleep ((int) ThudcraftEditorContent::noAudioNoticeMs + 100);
        c.followProcessor();
        EXPECT_EQ (c.noAudioLabel.isVisible(), standalone) << "a plug-in's host owns the audio";
        EXPECT_EQ (c.audioSettingsButton.isVisible(), standalone);

        if (!standalone)
            continue;

        EXPECT_EQ (c.noAudioLabel.getText(), "No audio device open");
        EXPECT_LE (c.noAudioLabel.getFont().getStringWidthFloat (c.noAudioLabel.getText()), (float) c.noAudioLabel.getWidth())
            << "the notice is read in full";
        for (auto* shown :
             { static_cast<juce::Component*> (&c.noAudioLabel), static_cast<juce::Component*> (&c.audioSettingsButton) })
        {
            EXPECT_GE (shown->getX(), c.playButton.getRight()) << "beside Play";
            EXPECT_LE (shown->getRight(), c.masterFxButton.getX()) << "before the switches";
        }

        c.audioSettingsButton.triggerClick();
        test::runMessageLoop (20);
        EXPECT_EQ (settingsOpened, 1);

        // Audio counts as running once a block has gone through processBlock, so the test prepares
        // the processor and renders 64 samples before it asks the content to look again.
        rig.processor.prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        rig.processor.processBlock (block, midi);
        c.followProcessor();
        EXPECT_FALSE (c.noAudioLabel.isVisible()) << "gone as soon as audio runs";
        EXPECT_FALSE (c.audioSettingsButton.isVisible());
    }

    // The hook is static and outlives this test, so it is cleared for the tests that follow.
    ThudcraftEditorContent::openAudioSettings = nullptr;
}

// Compares fill and text colour for both toggle states, because a button uses a separate pair of
// colours for on and for off and one pair can be readable while the other is not.
TEST (Editor, TopBarButtonsAreReadableOnAndOff)
{
    EditorRig rig;
    auto& c = rig.content();

    for (auto* button : { &c.fxButton, &c.masterFxButton, &c.playButton })
    {
        SCOPED_TRACE (button->getButtonText().toStdString());
        EXPECT_GE (Palette::contrastRatio (button->findColour (juce::TextButton::buttonOnColourId),
                                           button->findColour (juce::TextButton::textColourOnId)),
                   4.5);
        EXPECT_GE (Palette::contrastRatio (button->findColour (juce::TextButton::buttonColourId),
                                           button->findColour (juce::TextButton::textColourOffId)),
                   4.5);
    }
}

TEST (Editor, LoopButtonSwitchesLoopOnHold)
{
    EditorRig rig;
    auto& loop = rig.content().loopButton;
    EXPECT_FALSE (rig.processor.loopOnHold().loopOnHold.get());
    loop.triggerClick();
    test::runMessageLoop (20);
    EXPECT_TRUE (rig.processor.loopOnHold().loopOnHold.get());
    loop.triggerClick();
    test::runMessageLoop (20);
    EXPECT_FALSE (rig.processor.loopOnHold().loopOnHold.get());
}

// The name is set straight on the button, so no preset file is needed to see it being forgotten.
// The first 40 ms deliver the click and catch the button lit; the next 400 ms outlast the flash.
TEST (Editor, RandomFlashesAndForgetsThePreset)
{
    EditorRig rig;
    auto& c = rig.content();
    c.presetNameButton.setButtonText ("Some Kick");

    c.randomButton.triggerClick();
    test::runMessageLoop (40);
    EXPECT_TRUE (c.randomButton.getToggleState());
    EXPECT_EQ (c.presetNameButton.getButtonText(), "No Preset");

    test::runMessageLoop (400);
    EXPECT_FALSE (c.randomButton.getToggleState());
}

// Play and the space bar must act like a held key, with a note-on when pressed and a note-off when
// let go. Both use note 60, called C3 here, and the queue is drained after each step so that notes
// from one step are not counted in the next.
TEST (Editor, PlayButtonAndSpaceBarPlayC3LikeAKey)
{
    EditorRig rig;
    auto& c = rig.content();

    // Unlike triggerClick, setState tells the button's listeners at once, so the note is in the
    // queue before the next line.
    c.playButton.setState (juce::Button::buttonDown);
    auto notes = drainScreenNotes (rig.processor);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].isNoteOn());
    EXPECT_EQ (notes[0].getNoteNumber(), 60);
    EXPECT_EQ (notes[0].getVelocity(), 127);

    c.playButton.setState (juce::Button::buttonNormal);
    notes = drainScreenNotes (rig.processor);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].isNoteOff());

    // Auto-repeat of a held space bar plays once; letting go releases.
    EXPECT_TRUE (c.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The repeated press is still reported as handled, yet it adds no second note: the drain below
    // finds exactly one.
    EXPECT_TRUE (c.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    notes = drainScreenNotes (rig.processor);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].isNoteOn());
    // Stands for a key going up. The content has to remember that the space bar started a note in
    // order to end it here.
    c.keyStateChanged (false);
    notes = drainScreenNotes (rig.processor);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].isNoteOff());

    // A key the content has no use for returns false, which leaves it to other components, and
    // queues nothing.
    EXPECT_FALSE (c.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (drainScreenNotes (rig.processor).empty());
}

// Both presets are saved with a pitch of 5, and the pitch is then set back to 0, so reading 5
// after the load proves that the value came from the file. The name "A.Kick" shows that only the
// last extension is cut off, not everything after the first dot.
TEST (Editor, PresetsLoadAndStepWithTheirNames)
{
    EditorRig rig;
    auto& c = rig.content();
    const auto presets = rig.library.getChildFile ("Presets");
    presets.createDirectory();

    rig.processor.masterParams().pitchSemi = 5.0f;
    PresetFiles files (rig.processor, rig.session.statePart());
    for (const auto* name : { "A.Kick.tcpreset", "B.tcpreset" })
        ASSERT_TRUE (files.savePresetAs (presets.getChildFile (name)));
    rig.processor.masterParams().pitchSemi = 0.0f;

    c.loadPreset (presets.getChildFile ("A.Kick.tcpreset"));
    EXPECT_EQ (c.presetNameButton.getButtonText(), "A.Kick");
    EXPECT_FLOAT_EQ (rig.processor.masterParams().pitchSemi, 5.0f);

    // Steps from the preset loaded last, so "A.Kick" has to be the current one for "B" to come
    // next.
    c.nextPresetButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_EQ (c.presetNameButton.getButtonText(), "B");

    c.loadPreset (presets); // a folder is ignored
    // Neither a folder nor a file that does not exist may change the name; it has to stay that of
    // the last preset that did load.
    c.loadPreset (presets.getChildFile ("missing.tcpreset"));
    EXPECT_EQ (c.presetNameButton.getButtonText(), "B");
}

TEST (Editor, SplashAppearsOnlyOnTheFirstOpeningAndMarksItAtOnce)
{
    // The flag is a file in the settings folder and may be left from an earlier test. Without
    // deleting it this would not count as a first opening.
    SettingsFiles::getSettingsFolder().getChildFile ("splash_shown.flag").deleteFile();
    ASSERT_FALSE (SettingsFiles::isSplashShown());

    {
        EditedProcessor kick;
        auto& processor = kick.processor;
        kick.session.setLibraryPath (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* first = dynamic_cast<ThudcraftAudioProcessorEditor*> (editor.get());
        ASSERT_NE (first, nullptr);
        ASSERT_NE (first->getSplash(), nullptr);
        // The flag is set while the splash is still showing, so a window closed early does not
        // bring the splash back next time.
        EXPECT_TRUE (SettingsFiles::isSplashShown());
        EXPECT_EQ (first->getSplash()->getBounds(), first->getLocalBounds());
        // The processor keeps a pointer to its active editor. It has to be told before the
        // unique_ptr deletes the editor at the end of this block, or the pointer would be left
        // dangling.
        processor.editorBeingDeleted (editor.get());
    }

    EditorRig second;
    EXPECT_EQ (second.editor->getSplash(), nullptr);
}

TEST (Editor, PaintsTheBackgroundAndTheTopBar)
{
    EditorRig rig;
    const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds());
    // x = 4 lies left of the layer rows, which start at x = 10, so nothing but the background is
    // drawn there. The second point, x = 300, falls in the gap between Play, which ends at 188,
    // and Undo, which starts at 350.
    EXPECT_EQ (image.getPixelAt (4, 600), Palette::background);
    EXPECT_NE (image.getPixelAt (300, 30), Palette::background); // the raised top bar behind "Play"'s row
}

/** Whether a row shows its effect chain in place of its controls. */
bool showsEffects (LayerRow& row)
{
    for (auto* child : row.getChildren())
        if (auto* chain = dynamic_cast<FxChainView*> (child))
            return chain->isVisible();
    // A row without a chain among its direct children also counts as showing its controls, so it
    // is the checks expecting true that prove a chain exists.
    return false;
}

// One switch turns the rows together. The first loop also ties the real row components to
// getLayerRowBounds, which other tests use in place of the rows themselves.
TEST (Editor, FxSwitchTurnsEveryRowToItsChainAndBack)
{
    EditorRig rig;
    auto& c = rig.content();

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        EXPECT_EQ (c.getLayerRow (i).getBounds(), c.getLayerRowBounds (i));
        EXPECT_FALSE (showsEffects (c.getLayerRow (i)));
    }

    c.fxButton.triggerClick();
    test::runMessageLoop (20);
    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_TRUE (showsEffects (c.getLayerRow (i))) << "row " << i;

    c.fxButton.triggerClick();
    test::runMessageLoop (20);
    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_FALSE (showsEffects (c.getLayerRow (i))) << "row " << i;
}

// Puts one WAV file into each of five folders of the library, locks the row with index 2 and
// presses Random. Afterwards that layer alone may still have an empty file path.
TEST (Editor, RandomLoadsEveryUnlockedLayerAndSparesLockedOnes)
{
    EditorRig rig;
    const auto names = { "Transient", "Punch", "TopKick", "CrunchBass", "Sub" };
    for (const auto* name : names)
    {
        rig.library.getChildFile (name).createDirectory();
        test::writeWav (rig.library.getChildFile (name).getChildFile ("kick.wav"), test::sine (60.0, 0.3, 44100.0), 44100.0);
    }

    auto& c = rig.content();
    // findChildWithID looks at direct children only, so the lock button has to sit directly in the
    // row and not inside a nested component.
    auto* lock = dynamic_cast<juce::Button*> (c.getLayerRow (2).findChildWithID ("lockButton"));
    ASSERT_NE (lock, nullptr);
    lock->triggerClick();
    test::runMessageLoop (20);

    c.randomButton.triggerClick();
    // Until the button's flash has ended (as in RandomFlashesAndForgetsThePreset): a flash timer
    // still pending when the test ends is reported as a leak under AddressSanitizer.
    test::runMessageLoop (400);
    EXPECT_FALSE (c.randomButton.getToggleState());

    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_EQ (rig.processor.layer (i).getFile().isEmpty(), i == 2) << "layer " << i;
}

// Finds a direct child by its component ID and expects it to have the given type. It throws
// because GoogleTest's ASSERT macros cannot be used in a function that returns a value; GoogleTest
// reports the exception as a failure of the running test. The child still belongs to its parent.
template <typename Type>
Type& childWithId (juce::Component& parent, const juce::String& id)
{
    auto* child = dynamic_cast<Type*> (parent.findChildWithID (id));
    if (child == nullptr)
        throw std::runtime_error ("no child " + id.toStdString() + " of the expected type");
    return *child;
}

// The four panels exist from the start, hidden and as large as the content, and a click merely
// makes one visible. The random folders button lives in the settings panel, so that panel is left
// open for the last step, while the two browsers are hidden by hand after their checks.
TEST (Editor, TopBarAndRowButtonsOpenTheirPanelsOverTheWholeContent)
{
    EditorRig rig;
    auto& c = rig.content();
    juce::Component* panels[] = { &c.getPresetBrowser(), &c.getSampleBrowser(), &c.getSettingsPanel(),
                                  &c.getRandomFoldersPanel() };
    for (auto* panel : panels)
    {
        EXPECT_FALSE (panel->isVisible());
        EXPECT_EQ (panel->getBounds(), c.getLocalBounds());
    }

    c.presetNameButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_TRUE (c.getPresetBrowser().isVisible());
    c.getPresetBrowser().setVisible (false);

    childWithId<juce::Button> (c.getLayerRow (3), "loadButton").triggerClick();
    test::runMessageLoop (20);
    EXPECT_TRUE (c.getSampleBrowser().isVisible());
    // The browser is shared by the rows, so opening it must also pass on which row asked; row 3
    // gives layer index 3.
    EXPECT_EQ (c.getSampleBrowser().getLayerIndex(), 3);
    c.getSampleBrowser().setVisible (false);

    c.settingsButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_TRUE (c.getSettingsPanel().isVisible());

    childWithId<juce::Button> (c.getSettingsPanel(), "randomFoldersButton").triggerClick();
    test::runMessageLoop (20);
    EXPECT_TRUE (c.getRandomFoldersPanel().isVisible());
}

// Calls the browser's callbacks directly, which skips its list and runs the content's handlers at
// once. An index outside the layers and a file that holds no audio must both leave layer and
// preset name alone, and only a load that works resets the name to noPresetName.
TEST (Editor, SampleBrowserChoicesReachTheLayerAndItsRow)
{
    EditorRig rig;
    auto& c = rig.content();
    const auto kick = test::writeWav (rig.library.getChildFile ("kick.wav"), test::sine (60.0, 0.3, 44100.0), 44100.0);
    const auto broken = rig.library.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio");
    auto& browser = c.getSampleBrowser();

    c.presetNameButton.setButtonText ("Something");
    browser.onLoad (7, kick);
    browser.onLoad (1, broken);
    EXPECT_TRUE (rig.processor.layer (1).getFile().isEmpty());
    EXPECT_EQ (c.presetNameButton.getButtonText(), "Something") << "a failed load keeps the preset name";

    browser.onLoad (1, kick);
    EXPECT_EQ (rig.processor.layer (1).getFile(), kick.getFullPathName());
    EXPECT_EQ (c.presetNameButton.getButtonText(), PresetFiles::noPresetName);

    browser.onClear (1);
    EXPECT_TRUE (rig.processor.layer (1).getFile().isEmpty());
    // There is no layer -1; the call just has to return without touching one.
    browser.onClear (-1);
}

TEST (Editor, PresetBrowserLoadsThePresetAndHides)
{
    EditorRig rig;
    auto& c = rig.content();
    const auto presets = rig.library.getChildFile ("Presets");
    presets.createDirectory();
    rig.processor.masterParams().pitchSemi = -3.0f;
    PresetFiles files (rig.processor, rig.session.statePart());
    ASSERT_TRUE (files.savePresetAs (presets.getChildFile ("Deep.tcpreset")));
    rig.processor.masterParams().pitchSemi = 0.0f;

    c.presetNameButton.triggerClick();
    test::runMessageLoop (20);
    // Acts as the return key on list row 0. "Deep" is the one preset in the folder, so it must be
    // that row.
    c.getPresetBrowser().returnKeyPressed (0);

    EXPECT_FALSE (c.getPresetBrowser().isVisible());
    EXPECT_EQ (c.presetNameButton.getButtonText(), "Deep");
    EXPECT_FLOAT_EQ (rig.processor.masterParams().pitchSemi, -3.0f);
}

// Item 2 of the box is 75 % and item 1 is 100 %. A choice made here is stored straight away,
// without the delay that follows a resize by dragging, so 20 ms of message loop are enough to find
// it in the file.
TEST (Editor, WindowSizeFromTheSettingsRescalesTheEditorAtOnce)
{
    EditorRig rig;
    auto& c = rig.content();
    c.settingsButton.triggerClick();
    test::runMessageLoop (20);
    auto& size = childWithId<juce::ComboBox> (c.getSettingsPanel(), "windowSizeBox");

    size.setSelectedId (2);
    test::runMessageLoop (20);
    EXPECT_EQ (rig.editor->getWidth(), 900);
    EXPECT_EQ (rig.editor->getHeight(), 852);
    EXPECT_EQ (SettingsFiles::getSettingsFolder().getChildFile ("ui_scale.txt").loadFileAsString(), "0.7500");

    size.setSelectedId (1);
    test::runMessageLoop (20);
    EXPECT_EQ (rig.editor->getWidth(), 1200);
    EXPECT_EQ (SettingsFiles::getSettingsFolder().getChildFile ("ui_scale.txt").loadFileAsString(), "1.0000");
}

// Reads the text of the scale file as it stands, so the comparisons also fix its format of four
// decimals. A missing file gives an empty string.
juce::String storedScale()
{
    return SettingsFiles::getSettingsFolder().getChildFile ("ui_scale.txt").loadFileAsString();
}

/** The content's scale: its transform is a pure scale. */
float contentScale (ThudcraftEditorContent& content)
{
    // In the transform, mat00 and mat11 scale x and y, while mat01 and mat10 would hold rotation
    // or shear. Equal scales and zeros beside them mean that the content is never stretched; the
    // translation is not checked.
    const auto transform = content.getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, transform.mat11);
    EXPECT_EQ (transform.mat01, 0.0f);
    EXPECT_EQ (transform.mat10, 0.0f);
    return transform.mat00;
}

/** Resizes the editor through its constrainer, as the corner resizer and the hosts do: by its
    right edge, its bottom edge or both. */
void resizeTo (ThudcraftAudioProcessorEditor& editor, int width, int height)
{
    // Keeps the top left corner and changes only the size. A width or height equal to the current
    // one therefore reads as an edge that did not move, and that decides which side the
    // constrainer follows.
    editor.setBoundsConstrained (editor.getBounds().withSize (width, height));
}

// Moves just the right edge, so the height follows from the aspect ratio: at the normal design
// size, a width of 600 gives a height of 568.
void resizeToWidth (ThudcraftAudioProcessorEditor& editor, int width)
{
    resizeTo (editor, width, editor.getHeight());
}

TEST (Editor, IsResizableByTheHostAndTheCornerWithAFixedAspectRatio)
{
    EditorRig rig;
    EXPECT_TRUE (rig.editor->isResizable());
    ASSERT_NE (rig.editor->resizableCorner, nullptr);
    EXPECT_EQ (rig.editor->resizableCorner->getBounds(), juce::Rectangle<int> (1200 - 18, 1136 - 18, 18, 18));

    auto* constrainer = rig.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 1136.0);
    // 50 % to 200 % of the design size.
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMinimumHeight(), 568);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2272);
}

TEST (Editor, AResizeKeepsTheAspectRatioAndRescalesTheContent)
{
    EditorRig rig;
    auto& c = rig.content();

    struct Case
    {
        const char* edge;
        juce::Point<int> asked, got;
        float scale;
    };
    // The order matters, because each case starts from the size the one before it ended with. The
    // second asks for 900 x 909 while the window is 900 x 852, so only the bottom edge moves: 909
    // x 1200 / 1136 is about 960, a scale of 0.8. Reordering the cases would change which edge
    // counts as dragged.
    const Case cases[] = {
        { "right edge", { 900, 1136 }, { 900, 852 }, 0.75f },              // the height follows the width
        { "bottom edge", { 900, 909 }, { 960, 909 }, 0.8f },               // the width follows the height
        { "right edge", { 1500, 909 }, { 1500, 1420 }, 1.25f },            //
        { "corner, wide", { 1320, 1000 }, { 1056, 1000 }, 0.88f },         // fits inside the size asked for
        { "corner, tall", { 1200, 2000 }, { 1200, 1136 }, 1.0f },          //
        { "right edge, too small", { 100, 1136 }, { 600, 568 }, 0.5f },    // held at 50 %
        { "bottom edge, too large", { 600, 5000 }, { 2400, 2272 }, 2.0f }, // and at 200 %
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.edge) + " to " + row.asked.toString());
        resizeTo (*rig.editor, row.asked.x, row.asked.y);
        EXPECT_EQ (rig.editor->getWidth(), row.got.x);
        EXPECT_EQ (rig.editor->getHeight(), row.got.y);
        EXPECT_FLOAT_EQ (rig.editor->getUiScale(), row.scale);
        EXPECT_FLOAT_EQ (contentScale (c), row.scale);

        // The content stays laid out at its design size and fills the window, drawn smaller.
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 1200, 1136));
        EXPECT_EQ (c.getLayerRowBounds (0), juce::Rectangle<int> (10, 69, 1180, 204));
        // Takes the content's rectangle through its transform into window coordinates. One pixel
        // of tolerance allows for the window size being rounded to whole pixels while the scale is
        // not.
        const auto shown = rig.editor->getLocalArea (&c, c.getLocalBounds());
        EXPECT_NEAR (shown.getWidth(), rig.editor->getWidth(), 1);
        EXPECT_NEAR (shown.getHeight(), rig.editor->getHeight(), 1);
        EXPECT_EQ (rig.editor->resizableCorner->getBounds().getBottomRight(), rig.editor->getLocalBounds().getBottomRight());
    }

    // A host that ignores the constrainer: the content fits the window, whichever side is short.
    rig.editor->setBounds (0, 0, 1200, 600);
    // The smaller of the two ratios wins: the width would allow 1200 / 1200 = 1, the height only
    // 600 / 1136, about 0.53. Taking the larger one would push the content out of the window.
    EXPECT_FLOAT_EQ (rig.editor->getUiScale(), 600.0f / 1136.0f);
    EXPECT_TRUE (rig.editor->getLocalBounds().contains (rig.editor->getLocalArea (&c, c.getLocalBounds())));
}

TEST (Editor, ACornerDraggedFromTheTopLeftKeepsTheOppositeCorner)
{
    EditorRig rig;
    // The flags stand for top, left, bottom and right, so the top left corner is being dragged.
    // The opposite corner is at 300 + 900 = 1200 and 36 + 1100 = 1136. The width of 900 allows a
    // height of 852, so the top moves to 1136 - 852 = 284 and that corner stays put.
    rig.editor->getConstrainer()->setBoundsForComponent (rig.editor.get(), { 300, 36, 900, 1100 }, true, true, false, false);
    EXPECT_EQ (rig.editor->getBounds(), juce::Rectangle<int> (300, 284, 900, 852));
    EXPECT_FLOAT_EQ (rig.editor->getUiScale(), 0.75f);
}

TEST (Editor, AResizeDrawsTheContentSmallerWithItsProportions)
{
    EditorRig rig;
    resizeToWidth (*rig.editor, 600);
    const auto half = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds());
    ASSERT_EQ (half.getWidth(), 600);
    ASSERT_EQ (half.getHeight(), 568);

    // The background beside the rows and the raised top bar behind "Play", at half their place
    // in the full-size test above.
    EXPECT_EQ (half.getPixelAt (2, 300), Palette::background);
    EXPECT_NE (half.getPixelAt (150, 15), Palette::background);
}

TEST (Editor, AResizeStoresItsScaleOnceTheResizingPauses)
{
    EditorRig rig;
    // Makes sure the file starts at the default scale, since the checks below are about when it
    // changes.
    ASSERT_EQ (storedScale(), "1.0000");

    // Two sizes in a row stand for the steps of a drag. Only the last may reach the file: 960 /
    // 1200 = 0.8.
    resizeToWidth (*rig.editor, 1000);
    resizeToWidth (*rig.editor, 960);
    EXPECT_EQ (storedScale(), "1.0000") << "not during the drag";
    test::runMessageLoop (ThudcraftAudioProcessorEditor::storeDelayMs + 300);
    EXPECT_EQ (storedScale(), "0.8000");

    // Closed before the pause is over: stored on the way out.
    resizeToWidth (*rig.editor, 1080);
    // Closing has to write a scale that is still waiting for its delay, here 1080 / 1200 = 0.9, or
    // the last resize would be lost.
    rig.close();
    EXPECT_EQ (storedScale(), "0.9000");

    // The next editor opens at the stored scale.
    EditorRig reopened (SettingsFiles::readUiScale());
    EXPECT_EQ (reopened.editor->getWidth(), 1080);
    EXPECT_EQ (reopened.editor->getHeight(), 1022);
    EXPECT_FLOAT_EQ (contentScale (reopened.content()), 0.9f);
}

TEST (Editor, OwnSizeChangesAreNotStored)
{
    EditorRig rig (0.8f, juce::Rectangle<int> (0, 0, 1366, 728));
    // The window must be fitted below its stored 0.8, otherwise storing its own scale by mistake
    // would write the same number and go unnoticed. Here 90 % of 728 is about 655, and 655 / 1136
    // is about 0.58.
    ASSERT_LT (rig.editor->getUiScale(), 0.8f);

    // Toggling the master row and a constrainer rounding by a pixel are no resizes.
    rig.content().masterFxButton.triggerClick();
    test::runMessageLoop (20);
    rig.editor->setBoundsConstrained (rig.editor->getBounds());
    rig.content().masterFxButton.triggerClick();
    // Runs past the store delay and then closes, so both ways a scale can reach the file are
    // covered.
    test::runMessageLoop (ThudcraftAudioProcessorEditor::storeDelayMs + 300);
    rig.close();
    EXPECT_EQ (storedScale(), "0.8000");
}

// Showing the master row changes the design height, not the scale. The constrainer therefore has
// to get a new ratio and new height limits, 1412 x 0.5 = 706 and 1412 x 2 = 2824; with the old
// ones the next drag would distort the window.
TEST (Editor, MasterFxKeepsTheWidthOfAResizedWindowAndTheRatioFollows)
{
    EditorRig rig;
    auto& c = rig.content();
    resizeToWidth (*rig.editor, 960);
    ASSERT_FLOAT_EQ (rig.editor->getUiScale(), 0.8f);

    c.masterFxButton.triggerClick();
    test::runMessageLoop (20);
    ASSERT_TRUE (c.isMasterFxShown());
    EXPECT_EQ (rig.editor->getWidth(), 960);
    EXPECT_EQ (rig.editor->getHeight(), 1130); // 1412 x 0.8
    EXPECT_FLOAT_EQ (contentScale (c), 0.8f);
    auto* constrainer = rig.editor->getConstrainer();
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 1412.0);
    EXPECT_EQ (constrainer->getMinimumHeight(), 706);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2824);

    // A resize with the master row shown keeps its ratio, and hiding the row keeps the width.
    resizeToWidth (*rig.editor, 600);
    EXPECT_EQ (rig.editor->getHeight(), 706);
    c.masterFxButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_EQ (rig.editor->getWidth(), 600);
    EXPECT_EQ (rig.editor->getHeight(), 568);
    // Reads through the pointer taken before the row was hidden: the same constrainer is kept and
    // updated.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 1136.0);
}

// The window may use 90 % of the usable height, 1040 x 0.9 = 936, which gives a width of 936 x
// 1200 / 1136, about 989. With the master row the same 936 has to hold 1412 units, so the scale
// drops for a while; hiding the row must bring back the earlier scale and not keep the reduced
// one.
TEST (Editor, TheMasterRowNeverTakesTheWindowPastTheDisplayAndHidingItGivesTheScaleBack)
{
    EditorRig rig (1.0f, juce::Rectangle<int> (0, 0, 1920, 1040));
    auto& c = rig.content();
    const auto firstWidth = rig.editor->getWidth();
    ASSERT_EQ (firstWidth, 989);

    c.masterFxButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_LE (rig.editor->getHeight(), 936) << "90 % of the usable height";
    // The lower bound leaves a few pixels for rounding, yet still catches a window that shrinks
    // more than it has to.
    EXPECT_GE (rig.editor->getHeight(), 930);
    EXPECT_LT (rig.editor->getWidth(), firstWidth);

    c.masterFxButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_EQ (rig.editor->getWidth(), firstWidth);
    EXPECT_EQ (rig.editor->getHeight(), 936);
}

TEST (Editor, FirstSizeFitsTheDisplayWithoutChangingTheStoredScale)
{
    struct Case
    {
        const char* screen;
        float stored;
        std::optional<juce::Rectangle<int>> usableArea;
        juce::Point<int> size;
    };
    // The stored scale is used unless 90 % of the usable area is too small for it: 728 x 0.9 is
    // about 655, which makes the window 692 wide. Without a display nothing limits it. At 640x480
    // the window takes the full height instead, 480 x 1200 / 1136 being about 507, and so ends up
    // below the usual minimum of 50 %.
    const Case cases[] = {
        { "1920x1080 with a task bar", 1.0f, juce::Rectangle<int> (0, 0, 1920, 1040), { 989, 936 } },
        { "1366x768 with a task bar", 1.0f, juce::Rectangle<int> (0, 0, 1366, 728), { 692, 655 } },
        { "1600x1300, the CI screen", 1.0f, juce::Rectangle<int> (0, 0, 1600, 1300), { 1200, 1136 } },
        { "3840x2160, stored 75 %", 0.75f, juce::Rectangle<int> (0, 0, 3840, 2120), { 900, 852 } },
        { "no display, stored 125 %", 1.25f, std::nullopt, { 1500, 1420 } },
        { "640x480", 1.0f, juce::Rectangle<int> (0, 0, 640, 480), { 507, 480 } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.screen);
        EditorRig rig (row.stored, row.usableArea);
        EXPECT_EQ (rig.editor->getWidth(), row.size.x);
        EXPECT_EQ (rig.editor->getHeight(), row.size.y);
        EXPECT_FLOAT_EQ (contentScale (rig.content()), rig.editor->getUiScale());

        // The fitted size can be resized from, down to 50 % (or the fitted size when smaller).
        EXPECT_EQ (rig.editor->getConstrainer()->getMinimumHeight(), juce::jmin (568, row.size.y));

        // Waits longer than the store delay, so that a store set off by the fitting itself would
        // have happened by the time the file is read.
        test::runMessageLoop (ThudcraftAudioProcessorEditor::storeDelayMs + 100);
        rig.close();
        // An exact comparison works here because 0.75, 1 and 1.25 have exact values both in the
        // text and as floats.
        EXPECT_EQ (SettingsFiles::readUiScale(), row.stored) << "the stored scale is kept for larger screens";
    }
}

TEST (Editor, TheSettingsPanelShowsTheScaleOfAResize)
{
    EditorRig rig (1.0f, juce::Rectangle<int> (0, 0, 1920, 1040));
    auto& c = rig.content();
    auto& panel = c.getSettingsPanel();
    auto& size = childWithId<juce::ComboBox> (panel, "windowSizeBox");

    c.settingsButton.triggerClick();
    test::runMessageLoop (20);
    EXPECT_EQ (size.getText(), "82%") << "the window's scale, fitted to the screen";
    // The third entry is a free one for a scale that is not on offer. It goes when the scale
    // matches a fixed entry, as 900 / 1200 = 75 % does below.
    EXPECT_EQ (size.getNumItems(), 3);

    resizeToWidth (*rig.editor, 900);
    EXPECT_EQ (size.getText(), "75%") << "follows a resize while open";
    EXPECT_EQ (size.getNumItems(), 2);

    // At 110 % the window is higher than the 1040 of the given display: the limit applies to the
    // first size and to the master row, not to a resize by the user.
    resizeToWidth (*rig.editor, 1320);
    EXPECT_EQ (size.getText(), "110%");

    // Choosing 100 % still works, and the free entry goes.
    size.setSelectedId (1);
    test::runMessageLoop (20);
    EXPECT_EQ (rig.editor->getWidth(), 1200);
    EXPECT_EQ (size.getText(), "100%");
    EXPECT_EQ (size.getNumItems(), 2);
    EXPECT_EQ (storedScale(), "1.0000");
    // The resize to 1320 had started a delayed store of 1.1. Waiting past its time shows that the
    // choice of 100 % has replaced it.
    test::runMessageLoop (ThudcraftAudioProcessorEditor::storeDelayMs + 100);
    EXPECT_EQ (storedScale(), "1.0000") << "the resize before the choice is not stored over it";
}

TEST (Editor, WithoutALibraryTheChooserWaitsUntilTheEditorIsOnScreen)
{
    // A host may build an editor only to measure it, with no display at all (the LV2 build does).
    SettingsFiles::markSplashShown();
    // Uses EditedProcessor because its session starts without a library, the one state in which
    // the editor would want to ask for a folder.
    EditedProcessor kick;
    auto& processor = kick.processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Gives anything the constructor may have posted the time to run; a check right after creation
    // would miss a window opened by a later message.
    test::runMessageLoop (50);

    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    processor.editorBeingDeleted (editor.get());
}

// Goes through the first run without the file chooser by handing its result to
// finishFirstRunChoice: first an empty file for a cancelled choice, then the suggested folder. The
// kit is written while the message loop runs, then the folder is linked and the first preset
// loaded, so the test waits for the files and for the link separately.
TEST (Editor, TheFirstRunChoiceLinksTheFolderAndLoadsTheFirstPreset)
{
    SettingsFiles::markSplashShown();
    EditedProcessor kick;
    auto& processor = kick.processor;
    std::unique_ptr<ThudcraftAudioProcessorEditor> editor (
        dynamic_cast<ThudcraftAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    auto& content = editor->getContent();
    const auto suggested = LibraryLink::suggestedLibraryFolder();
    EXPECT_EQ (suggested.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    // Cancelled: nothing is linked.
    content.finishFirstRunChoice ({});
    EXPECT_EQ (kick.session.linkedLibrary(), juce::File());

    // The suggested folder taken (the chooser has made it): it becomes the library, filled with
    // the kit, and the first preset is loaded so that "Play" sounds at once.
    ASSERT_TRUE (suggested.createDirectory().wasOk());
    content.finishFirstRunChoice (suggested);
    EXPECT_TRUE (content.kitProgressLabel.isVisible()) << "the window says that the kit is being written";
    EXPECT_TRUE (content.kitProgressLabel.getText().startsWith ("Writing the starter kit into " + suggested.getFullPathName()));

    // The window keeps answering while the kit is written (up to its last preview, the last file).
    const auto previews = suggested.getChildFile ("Presets/.previews");
    // The previews come last, so one preview for each recipe means the kit is complete. The loop
    // also measures the longest pause between messages; writing the kit on the message thread
    // would show up there as a gap of 100 ms or more.
    const auto run = test::runMessageLoopUntil (
        [&] {
            return previews.getNumberOfChildFiles (juce::File::findFiles, "*_preview.wav")
                   == (int) StarterPresets::recipes().size();
        },
        60000);
    EXPECT_TRUE (run.finished);
    EXPECT_LT (run.longestGapMs, 100.0);

    // Linking comes after the last file is written, so it gets its own wait: at most 600 rounds of
    // 100 ms, ending as soon as the session knows the folder.
    for (int waited = 0; waited < 600 && kick.session.linkedLibrary() != suggested; ++waited)
        test::runMessageLoop (100);

    EXPECT_FALSE (content.kitProgressLabel.isVisible());
    EXPECT_EQ (kick.session.linkedLibrary(), suggested);
    EXPECT_TRUE (suggested.getChildFile ("Presets").isDirectory());
    EXPECT_NE (content.presetNameButton.getButtonText(), PresetFiles::noPresetName);

    // A preset need not use all layers, so a single one with audio is enough to show that Play
    // would be heard.
    int layersWithSamples = 0;
    for (int i = 0; i < Layer::numLayers; ++i)
        layersWithSamples += processor.layer (i).getSample().isEmpty() ? 0 : 1;
    EXPECT_GT (layersWithSamples, 0);

    processor.editorBeingDeleted (editor.get());
    editor = nullptr;
    suggested.deleteRecursively();
}

TEST (Editor, AFirstRunKitThatCannotBeWrittenSaysWhatFailedUntilClicked)
{
    test::EditorRig rig;
    auto& content = rig.content();
    // A plain file where the presets folder should be: nothing can be written there, even as root.
    test::TempFolder folder;
    const auto chosen = folder.file ("Library");
    // create also makes the missing parent folders, so the chosen library folder exists and only
    // its presets folder is blocked.
    ASSERT_TRUE (chosen.getChildFile ("Presets").create().wasOk());

    content.finishFirstRunChoice (chosen);
    // The label first shows the progress text, so the wait is for the words of the failure report
    // and not merely for the label to be visible.
    ASSERT_TRUE (
        test::runMessageLoopUntil ([&] { return content.kitProgressLabel.getText().contains ("could not"); }, 10000).finished);

    EXPECT_TRUE (content.kitProgressLabel.isVisible());
    EXPECT_EQ (content.kitProgressLabel.getText(), "Starter kit: 0 samples and 0 presets added, 1 files could not be written: "
                                                       + chosen.getFullPathName() + ". (click to close)");
    EXPECT_EQ (content.kitProgressLabel.findColour (juce::Label::textColourId), Palette::failure);

    test::runMessageLoop (300); // the report stays while the window runs
    EXPECT_TRUE (content.kitProgressLabel.isVisible());
    // A made-up single click whose event component is the label, passed straight to the content.
    // No loop is needed before checking that the report has gone.
    content.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &content.kitProgressLabel, &content.kitProgressLabel, juce::Time::getCurrentTime(), {},
                                         juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE (content.kitProgressLabel.isVisible());
}

// The export belongs to the session's jobs, not to the window that started it. Closing the window
// must neither stop it nor lose its result, and a new window has to find that result in the
// session.
TEST (Editor, ClosingTheWindowDuringAnExportLeavesItRunningAndTheReopenedWindowShowsItsResult)
{
    EditorRig rig;
    test::TempFolder folder;
    const auto target = folder.file ("Export");
    // The export's clones are made on the message thread: without the loop it cannot end yet.
    rig.content().getSettingsPanel().exportToFolder (target, true);

    // Closes the window as a host would: the processor is told first, then the editor is
    // destroyed.
    rig.processor.editorBeingDeleted (rig.editor.get());
    rig.editor = nullptr;
    // Holds for certain because the loop has not run since the export began. Running it before
    // this check could let the export finish while the window is still open.
    ASSERT_TRUE (rig.session.getJobs().isRunning (KickJobs::Kind::kickExport));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !rig.session.getJobs().isRunning (KickJobs::Kind::kickExport); }, 30000)
                     .finished);

    for (const auto* name : { "Thudcraft_Export_C3.wav", "Thudcraft_Export_C4.wav" })
    {
        SCOPED_TRACE (name);
        EXPECT_GT (target.getChildFile (name).getSize(), 0);
    }

    // The same processor makes a new editor, whose panel has never seen the export start, so its
    // text has to come from what the jobs have kept.
    rig.editor.reset (dynamic_cast<ThudcraftAudioProcessorEditor*> (rig.processor.createEditorIfNeeded()));
    ASSERT_NE (rig.editor, nullptr);
    auto& panel = rig.content().getSettingsPanel();
    EXPECT_EQ (dynamic_cast<juce::Label&> (*panel.findChildWithID ("exportStatusLabel")).getText(),
               "Export finished (C3 + C4): " + target.getFullPathName());
    // The button has to be usable again, which shows that the new panel sees the job as finished
    // and not still running.
    EXPECT_TRUE (panel.findChildWithID ("exportTwoNotesButton")->isEnabled());
}

// The editor factory is optional: a processor built without one answers createEditor with null.
TEST (Editor, AProcessorWithoutAnEditorFactoryMakesNoEditor)
{
    ThudcraftAudioProcessor processor;
    EXPECT_EQ (processor.createEditor(), nullptr);
}
} // namespace
