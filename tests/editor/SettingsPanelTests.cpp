/*
 * Drives a settings panel wired to a processor and a KickSession, and checks what it shows, what
 * it writes into the processor and what it stores in the settings files. The tests reach the
 * controls by component ID. Slider changes sent with sendNotificationSync can be checked at once,
 * but button clicks, window size choices and background jobs need the message loop, so the tests
 * run it before they look at the outcome. Long jobs are held by the session, so an export survives
 * the panel that started it and a later panel can show its result.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "library/KickSession.h"
#include "editor/Palette.h"
#include "editor/SettingsPanel.h"
#include "files/SettingsFiles.h"
#include "library/KickExport.h"
#include "library/LibraryTestSupport.h"
#include "support/MessageGaps.h"
#include "support/MessageLoop.h"

namespace
{
constexpr int designWidth = 1200;
constexpr int designHeight = 1136;
// Time the message loop gets after a click or a menu choice. Both are delivered as posted
// messages, so a check made without running the loop would still see the old state.
constexpr int clickDeliveryMs = 30;
constexpr int jobTimeoutMs = 30000;
constexpr double longestStallMs = 100.0; // the window never stops answering for longer

/** A settings panel over the editor's design area, on a fresh processor, with a private home
    folder for the settings files. */
class SettingsPanelTest : public ::testing::Test
{
protected:
    // Setting the bounds lays out the rows before a test starts, because JUCE calls resized() from
    // within setBounds(). Scales the panel sends to the editor are collected in order, so tests
    // can check both their values and that none were sent.
    SettingsPanelTest()
    {
        panel.setBounds (0, 0, designWidth, designHeight);
        panel.onScaleChanged = [this] (float scale) { reportedScales.push_back (scale); };
    }

    // Searches the panel's direct children. A missing ID and a component of another type both
    // throw, which GoogleTest reports as a failure of the running test, where a null pointer would
    // crash the whole run.
    template <typename Type>
    Type& child (const juce::String& id)
    {
        if (auto* found = dynamic_cast<Type*> (panel.findChildWithID (id)))
            return *found;

        throw std::runtime_error ("no child " + id.toStdString() + " of the expected type");
    }

    juce::String labelText (const juce::String& id) { return child<juce::Label> (id).getText(); }

    /** Runs the message loop until the panel's job has ended and its result is shown. */
    test::LoopRun finishJob()
    {
        // Returns early once the job ends and gives up after jobTimeoutMs, so callers have to
        // check the result's finished flag before they trust what the panel shows.
        return test::runMessageLoopUntil ([this] { return !panel.isJobRunning(); }, jobTimeoutMs);
    }

    [[nodiscard]] juce::File uiScaleFile() const { return home.settingsFolder().getChildFile ("ui_scale.txt"); }

    // triggerClick() only posts the click, so the button's handler runs inside the loop call that
    // follows, not before it.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        test::runMessageLoop (clickDeliveryMs);
    }

    test::ScopedHome home; // before the session, which reads the library path
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    // Declaration order matters from here on: the session is built from the processor, the
    // reference binds to the session, and the panel takes both. Destruction runs backwards, so the
    // panel goes before the objects it was given.
    std::unique_ptr<KickSession> sessionMade = KickSession::fromSettings (processor);
    KickSession& session = *sessionMade;
    SettingsPanel panel{ processor, session };
    std::vector<float> reportedScales;
};

struct BoundsCase
{
    const char* id;
    juce::Rectangle<int> bounds;
};

// The inner area comes from x = (1200 - 460) / 2 + 16 = 386, y = (1136 - 620) / 2 + 16 = 274,
// width 460 - 32 = 428 and height 620 - 32 = 588. The close button ends exactly at its corner: 704
// + 110 = 386 + 428 = 814 and 836 + 26 = 274 + 588 = 862.
TEST_F (SettingsPanelTest, RowsStackDownTheCentredBoxWithCloseAtItsBottomRight)
{
    // The box is 460 x 620 centred in 1200 x 1136, its inner area inset by 16: (386, 274, 428, 588).
    const BoundsCase cases[] = {
        { "titleLabel", { 386, 274, 428, 22 } },       { "libraryLabel", { 386, 306, 428, 32 } },
        { "relinkButton", { 386, 344, 428, 26 } },     { "randomFoldersButton", { 386, 380, 428, 26 } },
        { "loopLabel", { 386, 422, 428, 16 } },        { "loopSlider", { 386, 442, 160, 26 } },
        { "fadeLabel", { 386, 484, 428, 16 } },        { "fadeSlider", { 386, 504, 428, 26 } },
        { "sidechainToggle", { 386, 546, 428, 24 } },  { "channelLabel", { 386, 576, 200, 16 } },
        { "noteLabel", { 586, 576, 228, 16 } },        { "channelSlider", { 386, 596, 200, 26 } },
        { "noteSlider", { 586, 596, 110, 26 } },       { "noteNameLabel", { 704, 596, 110, 26 } },
        { "windowLabel", { 386, 638, 428, 16 } },      { "windowSizeBox", { 386, 658, 100, 24 } },
        { "exportLabel", { 386, 698, 428, 16 } },      { "exportTwoNotesButton", { 386, 718, 140, 26 } },
        { "exportFullButton", { 534, 718, 150, 26 } }, { "exportStatusLabel", { 386, 750, 428, 32 } },
        { "closeButton", { 704, 836, 110, 26 } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (child<juce::Component> (row.id).getBounds(), row.bounds);
    }
}

TEST_F (SettingsPanelTest, ASmallAreaShrinksTheBoxAndCapsEveryRowByTheSpaceLeft)
{
    panel.setBounds (0, 0, 300, 200);

    // The box keeps 30 pixels free on each side here, so it is 240 x 140, and the inset of 16
    // leaves 208 x 108. Rows for which no height is left must still lie inside this area, not
    // below it.
    const juce::Rectangle<int> inner (46, 46, 208, 108);
    for (auto* component : panel.getChildren())
    {
        SCOPED_TRACE (component->getComponentID());
        EXPECT_TRUE (inner.contains (component->getBounds())) << component->getBounds().toString();
    }

    // Smaller than the margins and insets together, which take 2 x 46 = 92 pixels, so nothing is
    // left for the rows. Laying out and painting only have to get through this without failing.
    panel.setBounds (0, 0, 40, 40);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
}

struct ScaleCase
{
    const char* stored; // content of ui_scale.txt, nullptr for no file
    const char* shown;
};

// The label is the stored scale in whole per cent: 0.8239 gives 82% and 0.7504 gives 75%. No file
// and unreadable text both fall back to 100%.
TEST_F (SettingsPanelTest, OpeningSelectsTheWindowSizeFromTheStoredScaleWithoutWritingIt)
{
    // A scale that rounds to neither 100 % nor 75 % (one a resize stored) shows as itself.
    const ScaleCase cases[] = {
        { nullptr, "100%" }, { "0.9", "90%" },    { "0.91", "91%" },   { "0.7500", "75%" }, { "1.0000", "100%" },
        { "abc", "100%" },   { "0.8239", "82%" }, { "0.7504", "75%" }, { "1.25", "125%" },  { "2.0000", "200%" },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.stored == nullptr ? "no file" : row.stored);

        if (row.stored == nullptr)
            uiScaleFile().deleteFile();
        else
            test::writeBytes (uiScaleFile(), row.stored);

        // The same panel is opened again for each row, so a size selected for an earlier row must
        // not linger.
        panel.open();

        EXPECT_EQ (child<juce::ComboBox> ("windowSizeBox").getText(), row.shown);
        // Compared as text, not as a number: a stored 0.9 has to stay 0.9, while a rewrite in the
        // four-decimal form the panel uses would turn it into 0.9000.
        EXPECT_EQ (uiScaleFile().existsAsFile() ? test::readBytes (uiScaleFile()) : juce::String(),
                   row.stored == nullptr ? juce::String() : juce::String (row.stored));
    }

    EXPECT_TRUE (reportedScales.empty());
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (SettingsPanelTest, ChoosingAWindowSizeStoresItAndTellsTheEditorAtOnce)
{
    // In this box ID 2 is 75% and ID 1 is 100%. Both scales are exact in binary, so the reported
    // floats can be compared for equality.
    auto& box = child<juce::ComboBox> ("windowSizeBox");
    ASSERT_EQ (box.getText(), "100%");

    box.setSelectedId (2); // as a pick from the box's menu: the change arrives asynchronously
    test::runMessageLoop (clickDeliveryMs);
    EXPECT_EQ (test::readBytes (uiScaleFile()), "0.7500");
    EXPECT_EQ (reportedScales, std::vector<float> ({ 0.75f }));

    box.setSelectedId (1);
    test::runMessageLoop (clickDeliveryMs);
    EXPECT_EQ (test::readBytes (uiScaleFile()), "1.0000");
    EXPECT_EQ (reportedScales, std::vector<float> ({ 0.75f, 1.0f }));
}

TEST_F (SettingsPanelTest, AFreeScaleGetsItsOwnEntryUntilASizeIsChosen)
{
    auto& box = child<juce::ComboBox> ("windowSizeBox");
    float windowScale = 0.8239f;
    // Captured by reference, so the test can move the window to another scale later just by
    // assigning the variable. The stored scale is set to 1.0 below to differ from it, which shows
    // which of the two the panel prefers.
    panel.getWindowScale = [&windowScale] { return windowScale; };
    ASSERT_TRUE (SettingsFiles::writeUiScale (1.0f));

    panel.open();
    EXPECT_EQ (box.getText(), "82%") << "the window's scale, not the stored one";
    // The two fixed sizes plus one entry for the free scale, which comes after them so that their
    // positions stay the same.
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (0), "100%");
    EXPECT_EQ (box.getItemText (1), "75%");

    // A second free scale replaces the first one's entry; adding another would make four items.
    panel.showWindowScale (1.1f);
    EXPECT_EQ (box.getText(), "110%");
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_TRUE (reportedScales.empty()) << "showing a scale sends nothing";

    box.setSelectedId (2);
    test::runMessageLoop (clickDeliveryMs);
    EXPECT_EQ (test::readBytes (uiScaleFile()), "0.7500");
    EXPECT_EQ (reportedScales, std::vector<float> ({ 0.75f }));
    EXPECT_EQ (box.getText(), "75%");
    EXPECT_EQ (box.getNumItems(), 2) << "the free entry goes";

    // A window scale that matches a fixed size selects that size and needs no entry of its own.
    windowScale = 0.75f;
    panel.open();
    EXPECT_EQ (box.getNumItems(), 2);
}

struct NoteCase
{
    int note;
    const char* name;
};

// The name follows from the note divided by 12: the remainder picks the pitch and the quotient
// minus 2 is the octave. 61 is 5 x 12 + 1, so C#3, and 127 is 10 x 12 + 7, so G8.
TEST_F (SettingsPanelTest, TheNoteSliderSetsTheTriggerNoteAndShowsItsNameWithSharps)
{
    const NoteCase cases[] = { { 0, "C-2" },  { 11, "B-2" }, { 12, "C-1" }, { 60, "C3" },
                               { 61, "C#3" }, { 70, "A#3" }, { 78, "F#4" }, { 127, "G8" } };

    auto& slider = child<juce::Slider> ("noteSlider");
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.note);
        // The synchronous notification runs the panel's handler before setValue() returns, so the
        // processor and the label can be checked without the message loop.
        slider.setValue (row.note, juce::sendNotificationSync);
        EXPECT_EQ (processor.sidechainTrigger().sidechainNote.get(), row.note);
        EXPECT_EQ (labelText ("noteNameLabel"), row.name);
        EXPECT_EQ (SettingsPanel::noteName (row.note), row.name);
    }
}

// open() is not called here, so the values must already be in the controls when the panel has been
// constructed.
TEST_F (SettingsPanelTest, ControlsStartFromTheProcessorDefaults)
{
    EXPECT_EQ (child<juce::Slider> ("loopSlider").getValue(), 150.0);
    EXPECT_EQ (child<juce::Slider> ("fadeSlider").getValue(), 150.0);
    EXPECT_FALSE (child<juce::ToggleButton> ("sidechainToggle").getToggleState());
    EXPECT_EQ (child<juce::Slider> ("channelSlider").getValue(), 16.0);
    EXPECT_EQ (child<juce::Slider> ("noteSlider").getValue(), 0.0);
    EXPECT_EQ (labelText ("noteNameLabel"), "C-2");
    EXPECT_EQ (labelText ("exportStatusLabel"), "");
}

TEST_F (SettingsPanelTest, ControlsWriteTheProcessorAsTheyChangeWithinTheirRanges)
{
    child<juce::Slider> ("loopSlider").setValue (174.0, juce::sendNotificationSync);
    child<juce::Slider> ("fadeSlider").setValue (320.0, juce::sendNotificationSync);
    child<juce::Slider> ("channelSlider").setValue (3.0, juce::sendNotificationSync);
    // Unlike the sliders, the toggle is changed by a real click, which inverts its state: on here,
    // off again at the end of the test.
    click (child<juce::ToggleButton> ("sidechainToggle"));

    EXPECT_EQ (processor.loopOnHold().loopBpm.get(), 174.0f);
    EXPECT_EQ (processor.interruptFade().get(), 320.0f);
    EXPECT_EQ (processor.sidechainTrigger().sidechainChannel.get(), 3);
    EXPECT_TRUE (processor.sidechainTrigger().sidechainEnabled.get());

    // What the user types beyond a range arrives clamped.
    child<juce::Slider> ("loopSlider").setValue (400.0, juce::sendNotificationSync);
    child<juce::Slider> ("fadeSlider").setValue (-5.0, juce::sendNotificationSync);
    child<juce::Slider> ("channelSlider").setValue (17.0, juce::sendNotificationSync);
    child<juce::Slider> ("noteSlider").setValue (130.0, juce::sendNotificationSync);

    // The four values end at the nearest limit: 400 at 220, -5 at 0, 17 at 16 and 130 at 127.
    EXPECT_EQ (processor.loopOnHold().loopBpm.get(), 220.0f);
    EXPECT_EQ (processor.interruptFade().get(), 0.0f);
    EXPECT_EQ (processor.sidechainTrigger().sidechainChannel.get(), 16);
    EXPECT_EQ (processor.sidechainTrigger().sidechainNote.get(), 127);

    click (child<juce::ToggleButton> ("sidechainToggle"));
    EXPECT_FALSE (processor.sidechainTrigger().sidechainEnabled.get());
}

TEST_F (SettingsPanelTest, OpeningReadsTheProcessorBackWithoutWritingIt)
{
    // Values a preset or MIDI could have left, off the sliders' steps: showing them must not
    // round them in the processor.
    processor.loopOnHold().loopBpm = 97.4f;
    processor.interruptFade() = 12.6f;
    processor.sidechainTrigger().sidechainEnabled = true;
    processor.sidechainTrigger().sidechainChannel = 10;
    processor.sidechainTrigger().sidechainNote = 36;

    panel.open();

    // The sliders move in whole steps, so 97.4 shows as 97 and 12.6 as 13.
    EXPECT_EQ (child<juce::Slider> ("loopSlider").getValue(), 97.0);
    EXPECT_EQ (child<juce::Slider> ("fadeSlider").getValue(), 13.0);
    EXPECT_TRUE (child<juce::ToggleButton> ("sidechainToggle").getToggleState());
    EXPECT_EQ (child<juce::Slider> ("channelSlider").getValue(), 10.0);
    EXPECT_EQ (child<juce::Slider> ("noteSlider").getValue(), 36.0);
    EXPECT_EQ (labelText ("noteNameLabel"), "C1");

    // If setting the sliders in open() sent a change, the rounded 97 and 13 would have been
    // written back here.
    EXPECT_EQ (processor.loopOnHold().loopBpm.get(), 97.4f);
    EXPECT_EQ (processor.interruptFade().get(), 12.6f);
}

TEST_F (SettingsPanelTest, TheLibraryLabelShowsALinkedLibraryOnlyWhileItExists)
{
    const auto library = folder.file ("Library");
    ASSERT_TRUE (library.createDirectory());

    session.setLibraryPath ({});
    panel.open();
    EXPECT_EQ (labelText ("libraryLabel"), "No library linked.");

    session.setLibraryPath (library.getFullPathName());
    panel.open();
    EXPECT_EQ (labelText ("libraryLabel"), "Current library: " + library.getFullPathName());

    // The session still holds the path, but its folder is gone. Opening the panel has to look at
    // the disk again, not just at whether a path is set.
    ASSERT_TRUE (library.deleteRecursively());
    panel.open();
    EXPECT_EQ (labelText ("libraryLabel"), "No library linked.");
}

TEST_F (SettingsPanelTest, RelinkingCreatesTheLayerFoldersStoresThePathAndShowsIt)
{
    const auto library = folder.file ("New Library");
    // create() also makes the missing parent folders, so the library starts with one of its six
    // folders and a user's file in it. Relinking must add the other five and leave that file
    // alone.
    ASSERT_TRUE (library.getChildFile ("Punch/Mine.wav").create().wasOk());

    panel.relinkTo (library);

    EXPECT_EQ (test::folderContent (library),
               juce::StringArray ({ "CrunchBass", "Presets", "Punch", "Sub", "TopKick", "Transient" }));
    EXPECT_TRUE (library.getChildFile ("Punch/Mine.wav").existsAsFile());
    EXPECT_EQ (test::readBytes (home.settingsFolder().getChildFile ("library_path.txt")), library.getFullPathName());
    EXPECT_EQ (session.getLibraryPath(), library.getFullPathName());
    EXPECT_EQ (labelText ("libraryLabel"), "Current library: " + library.getFullPathName());
}

TEST_F (SettingsPanelTest, ACancelledRelinkChangesNothing)
{
    const auto library = folder.file ("Library");
    ASSERT_TRUE (library.createDirectory());
    panel.relinkTo (library);

    // An empty File is what a cancelled choice hands over. A library is linked first, so that a
    // path wrongly cleared would show in the session, the settings file or the label.
    panel.relinkTo (juce::File());

    EXPECT_EQ (session.getLibraryPath(), library.getFullPathName());
    EXPECT_EQ (test::readBytes (home.settingsFolder().getChildFile ("library_path.txt")), library.getFullPathName());
    EXPECT_EQ (labelText ("libraryLabel"), "Current library: " + library.getFullPathName());
}

TEST_F (SettingsPanelTest, AddStarterKitFillsTheLinkedLibraryBesideTheUsersOwnFilesAndSaysSo)
{
    auto& status = child<juce::Label> ("exportStatusLabel");
    auto& button = child<juce::Button> ("starterKitButton");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (386, 836, 140, 26));

    // The fresh home has no library linked, so the click is answered with a message and no job has
    // to be waited for.
    click (button);
    EXPECT_EQ (status.getText(), "Link a library first: the starter kit goes into it.");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), juce::Colour (0xffff4500));

    const auto library = folder.file ("Library");
    const auto own = test::writeSample (library.getChildFile ("Sub/Mine.wav"));
    session.setLibraryPath (library.getFullPathName());
    click (button);
    EXPECT_TRUE (status.getText().startsWith ("Adding the starter kit... ")) << status.getText();
    EXPECT_FALSE (button.isEnabled());
    const auto run = finishJob();
    ASSERT_TRUE (run.finished);
    // The longest gap between messages shows that the work does not block the message thread,
    // where it would freeze the window.
    EXPECT_LT (run.longestGapMs, longestStallMs);
    EXPECT_TRUE (button.isEnabled());

    EXPECT_EQ (status.getText(), "Starter kit: 40 samples and 14 presets added.");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), Palette::textDim);
    EXPECT_TRUE (own.existsAsFile());
    EXPECT_TRUE (library.getChildFile ("Presets/Club Standard.tcpreset").existsAsFile());

    // On the second run the files are already there, so nothing is added. Only the start of the
    // text is compared, as more follows after the counts.
    click (button);
    ASSERT_TRUE (finishJob().finished);
    EXPECT_TRUE (status.getText().startsWith ("Starter kit: 0 samples and 0 presets added, ")) << status.getText();
}

TEST_F (SettingsPanelTest, AStarterKitThatCannotBeWrittenSaysWhatFailedInOrangeRed)
{
    // A plain file where the presets folder should be: nothing can be written there, even as root.
    const auto library = folder.file ("Library");
    ASSERT_TRUE (library.getChildFile ("Presets").create().wasOk());
    session.setLibraryPath (library.getFullPathName());

    click (child<juce::Button> ("starterKitButton"));
    ASSERT_TRUE (finishJob().finished);

    auto& status = child<juce::Label> ("exportStatusLabel");
    // Only the presets folder is blocked, yet no samples are added either, and the failure counts
    // once. The message names the library folder, not the blocked one below it.
    EXPECT_EQ (status.getText(),
               "Starter kit: 0 samples and 0 presets added, 1 files could not be written: " + library.getFullPathName() + ".");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), juce::Colour (0xffff4500));
    EXPECT_TRUE (child<juce::Button> ("starterKitButton").isEnabled());
}

TEST_F (SettingsPanelTest, AnExportWritesStereo24BitFilesReportsTheFolderAndEnablesTheButtonsAgain)
{
    const auto target = folder.file ("Export");
    auto& twoNotes = child<juce::TextButton> ("exportTwoNotesButton");
    auto& full = child<juce::TextButton> ("exportFullButton");
    twoNotes.setEnabled (false); // as while the chooser was open
    full.setEnabled (false);

    // The second argument chooses the export: true writes the two notes C3 and C4, false the full
    // range A2-A4.
    panel.exportToFolder (target, true);
    EXPECT_TRUE (labelText ("exportStatusLabel").startsWith ("Exporting C3 + C4... ")) << labelText ("exportStatusLabel");
    EXPECT_FALSE (child<juce::Button> ("starterKitButton").isEnabled());
    const auto run = finishJob();
    ASSERT_TRUE (run.finished);
    EXPECT_LT (run.longestGapMs, longestStallMs);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto* name : { "Thudcraft_Export_C3.wav", "Thudcraft_Export_C4.wav" })
    {
        SCOPED_TRACE (name);
        // The reader belongs to the caller, hence the unique_ptr. It is null if the file is
        // missing or is not readable audio, so that is asserted before its fields are used.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target.getChildFile (name)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_GT (reader->lengthInSamples, 0);
    }
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false).size(), 2);

    auto& status = child<juce::Label> ("exportStatusLabel");
    EXPECT_EQ (status.getText(), "Export finished (C3 + C4): " + target.getFullPathName());
    EXPECT_EQ (status.findColour (juce::Label::textColourId), Palette::textDim);
    EXPECT_TRUE (twoNotes.isEnabled());
    EXPECT_TRUE (full.isEnabled());
}

TEST_F (SettingsPanelTest, AnUnwritableFolderReportsTheFailedNotesInOrangeRedAndEnablesTheButtonsAgain)
{
    // A plain file where the folder should be: nothing can be written below it, even as root.
    const auto blocked = folder.file ("not-a-folder");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    child<juce::TextButton> ("exportTwoNotesButton").setEnabled (false);
    child<juce::TextButton> ("exportFullButton").setEnabled (false);

    // Both notes fail, which gives the count of 2. The failing path has to enable the buttons
    // again as well, or no further export could be started from this panel.
    panel.exportToFolder (blocked, true);
    ASSERT_TRUE (finishJob().finished);

    auto& status = child<juce::Label> ("exportStatusLabel");
    EXPECT_EQ (status.getText(), "2 file(s) could not be written - remaining notes were exported anyway.");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), juce::Colour (0xffff4500));
    EXPECT_TRUE (child<juce::TextButton> ("exportTwoNotesButton").isEnabled());
    EXPECT_TRUE (child<juce::TextButton> ("exportFullButton").isEnabled());
}

TEST_F (SettingsPanelTest, AnExportGoesOnWhenItsPanelGoesAndTheNextPanelShowsItsResultOnce)
{
    // The fixture's child() looks only in its own panel, while this test compares several, so
    // these helpers take the panel to look at.
    const auto status = [] (SettingsPanel& shown)
    { return dynamic_cast<juce::Label&> (*shown.findChildWithID ("exportStatusLabel")).getText(); };
    const auto exportEnabled = [] (SettingsPanel& shown) { return shown.findChildWithID ("exportFullButton")->isEnabled(); };
    const auto target = folder.file ("Export");

    // The export's clones are made on the message thread: without the loop it cannot end yet.
    auto starter = std::make_unique<SettingsPanel> (processor, session);
    starter->exportToFolder (target, false);
    starter = nullptr;
    ASSERT_TRUE (session.getJobs().isRunning (KickJobs::Kind::kickExport));

    {
        // A panel built in the middle of an export must pick up the progress text and the locked
        // buttons from the session. The block also ends this panel before the loop runs, so the
        // job finishes without it.
        SettingsPanel whileRunning{ processor, session };
        EXPECT_TRUE (status (whileRunning).startsWith ("Exporting A2-A4... ")) << status (whileRunning);
        EXPECT_FALSE (exportEnabled (whileRunning));
        EXPECT_FALSE (whileRunning.findChildWithID ("starterKitButton")->isEnabled());
    }

    const auto run =
        test::runMessageLoopUntil ([this] { return !session.getJobs().isRunning (KickJobs::Kind::kickExport); }, jobTimeoutMs);
    ASSERT_TRUE (run.finished);
    for (const auto note : KickExport::exportNotes (false))
    {
        SCOPED_TRACE (note);
        EXPECT_GT (target.getChildFile (KickExport::exportFileName (note)).getSize(), 0);
    }
    // A2 to A4 is two octaves with both ends included: 24 semitones + 1 = 25 files, and nothing
    // else may be left in the folder.
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false).size(), 25);

    // Shows the waiting result straight from its constructor, without open(). Doing so uses the
    // result up, so the panel built after it starts with an empty status.
    SettingsPanel afterwards{ processor, session };
    EXPECT_EQ (status (afterwards), "Full export finished (A2-A4): " + target.getFullPathName());
    EXPECT_TRUE (exportEnabled (afterwards));
    EXPECT_FALSE (afterwards.isJobRunning());

    SettingsPanel later{ processor, session };
    EXPECT_EQ (status (later), "") << "a result is shown once";
    EXPECT_TRUE (exportEnabled (later));
}

TEST_F (SettingsPanelTest, TheRandomFoldersButtonAsksTheEditorAndCloseHidesThePanel)
{
    int randomFolderRequests = 0;
    click (child<juce::TextButton> ("randomFoldersButton")); // without a callback: nothing happens
    panel.onOpenRandomFolders = [&] { ++randomFolderRequests; };
    click (child<juce::TextButton> ("randomFoldersButton"));
    EXPECT_EQ (randomFolderRequests, 1);

    // Opened first, so that the hidden state checked at the end can only come from the close
    // button.
    panel.open();
    ASSERT_TRUE (panel.isVisible());
    click (child<juce::TextButton> ("closeButton"));
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (SettingsPanelTest, PaintsADimmedBackdropAroundTheDarkBox)
{
    juce::Image image (juce::Image::ARGB, designWidth, designHeight, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the pixels are
        // read.
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }

    // The image starts fully transparent and this point lies outside the box, which begins at
    // (370, 258), so the alpha read is that of the backdrop alone: 0x8c is 140 of 255, about 55 %.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0x8c);
    // The loop label ends at y = 438 and its slider starts at 442, so at y = 440 the box's own
    // colour shows.
    EXPECT_EQ (image.getPixelAt (800, 440), Palette::panelRaised); // a gap between two rows
}
} // namespace
