/*
 * Exercises the preset browser panel against real files in a temporary library: which categories
 * and presets it lists, how clicks audition them, what a save writes and asks, and where its
 * controls sit. The fixture owns the folder, the processor, the session and the panel, which share
 * state through the session's library path and the processor's preview playback. A test of the
 * lists writes its files first and then opens the panel, because opening is what reads the
 * folders. Saves finish in the background, so a test runs the message loop before it looks at
 * previews or rebuilt lists.
 */
#include <gtest/gtest.h>

#include "library/KickSession.h"
#include "editor/Palette.h"
#include "editor/PresetBrowserPanel.h"
#include "files/LibraryFolder.h"
#include "library/LibraryTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/MessageGaps.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

namespace
{
constexpr double previewRate = 44100.0;
// How long the loop runs to deliver messages that are already posted. It is a fixed wait, unlike
// the timeout below, which only bounds a wait that normally ends earlier.
constexpr int asyncDeliveryMs = 100;
constexpr int previewTimeoutMs = 10000;
constexpr double longestStallMs = 100.0; // the window never stops answering for longer

// Builds the event by hand because the panel's list callback is called directly, without a real
// mouse. The click count of 2 marks it as a double click. The position stays at the origin, as the
// row is passed to the callback separately.
juce::MouseEvent doubleClickOn (juce::Component& component)
{
    // Taken once so that the event time and the mouse-down time are equal.
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             {},
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             {},
             now,
             2,
             false };
}

/** A panel over a fresh processor whose library holds the presets a test writes. Preset files
    are only listed here, so their content is a placeholder unless a test loads one. */
class PresetBrowserPanelTest : public ::testing::Test
{
protected:
    // The members, including the panel, are already built when this body runs, so the panel exists
    // before the session knows its library. Tests therefore call open() to make it read the
    // folders.
    PresetBrowserPanelTest()
    {
        LibraryFolder::createLibraryFolders (library());
        session.setLibraryPath (library().getFullPathName());
        // The expected coordinates in the layout test are worked out from this size, so changing
        // it moves all of them.
        panel.setBounds (0, 0, 1200, 1136);
    }

    // This body runs before any member is destroyed, so the preview is stopped while the
    // processor, session and panel all still exist.
    ~PresetBrowserPanelTest() override { processor.stopPreview(); }

    /** Delivers what a save posted and waits until every saved preset's preview is rendered
        and the lists are rebuilt. */
    test::LoopRun finishSaves()
    {
        // A save that starts no preview leaves nothing to wait for below, so this fixed run comes
        // first to give posted messages their turn.
        test::runMessageLoop (asyncDeliveryMs);
        // The result tells whether the wait ended before the timeout and how long the loop's
        // longest gap was. Only tests that care about either need to look at it.
        return test::runMessageLoopUntil ([this] { return !panel.isRenderingPreview(); }, previewTimeoutMs);
    }

    // Built from the temporary folder, not from the session, so it still names the same place
    // after a test has cleared the session's library path.
    [[nodiscard]] juce::File library() const { return folder.file ("Library"); }
    [[nodiscard]] juce::File presets() const { return library().getChildFile ("Presets"); }

    // The path is relative to the Presets folder and includes the extension, which lets a test
    // write a file that must not be listed, such as "Notes.txt".
    juce::File writePreset (const juce::String& relativePath)
    {
        const auto file = presets().getChildFile (relativePath);
        test::writeBytes (file, "<placeholder/>");
        return file;
    }

    // All previews share one flat folder whatever the category of their preset: the name "A" gives
    // ".previews/A_preview.wav".
    juce::File writePreview (const juce::String& presetName)
    {
        const auto file = presets().getChildFile (".previews/" + presetName + "_preview.wav");
        file.getParentDirectory().createDirectory();
        return test::writeWav (file, test::sine (110.0, 0.5, previewRate), previewRate);
    }

    // Names keep their extension and its case, so a comparison covers both the order of the files
    // and their exact spelling.
    [[nodiscard]] juce::StringArray listedNames() const
    {
        juce::StringArray names;
        for (const auto& file : panel.getPresetFiles())
            names.add (file.getFileName());
        return names;
    }

    void pickCategory (const juce::String& name)
    {
        const int row = panel.getCategoryNames().indexOf (name);
        // A missing name gives row -1 and fails here. An ASSERT leaves only this helper, so the
        // calling test carries on with the old category.
        ASSERT_GE (row, 0) << name;
        panel.pickCategory (row);
    }

    // Declaration order matters: the session refers to the processor and the panel to both, so
    // they are built in this order and destroyed in reverse, with the folder going last.
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    KickSession session{ processor };
    PresetBrowserPanel panel{ processor, session };
};

TEST_F (PresetBrowserPanelTest, CategoriesAreTheVisibleSubFoldersInNaturalOrderAndListOnlyTheirOwnPresets)
{
    // Natural order compares the numbers by value, so "Kick 2" must come before "Kick 10" although
    // plain text order would reverse them.
    writePreset ("Kick 10.tcpreset");
    writePreset ("Kick 2.tcpreset");
    writePreset ("Notes.txt");
    // The upper-case extension must still count as a preset. The next file lies two levels down
    // and must appear neither under "Hard" nor as a category of its own.
    writePreset ("Hard/Slam.TCPRESET");
    writePreset ("Hard/Deep/Too Deep.tcpreset");
    writePreset ("808/Boom.tcpreset");
    // Folders whose names start with a dot hold presets here, yet must not become categories.
    writePreset (".previews/Kick 2.tcpreset");
    writePreset (".hidden/Secret.tcpreset");
    // An empty folder is still a category, which is checked below with an empty preset list.
    presets().getChildFile ("Kick 9").createDirectory();

    panel.open();

    EXPECT_EQ (panel.getCategoryNames(), juce::StringArray ({ "Basic", "808", "Hard", "Kick 9" }));
    EXPECT_EQ (panel.getCurrentCategoryId(), PresetBrowserPanel::basicId);
    EXPECT_EQ (panel.getCategoryList().getSelectedRow(), 0);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Kick 2.tcpreset", "Kick 10.tcpreset" }));
    EXPECT_EQ (panel.getPresetList().getSelectedRow(), 0);

    pickCategory ("Hard");
    // Category ids run one ahead of the rows: "Hard" is in row 2 and has id 3, "Kick 9" is in row
    // 3 and has id 4.
    EXPECT_EQ (panel.getCurrentCategoryId(), 3);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Slam.TCPRESET" }));

    pickCategory ("Kick 9");
    EXPECT_TRUE (listedNames().isEmpty());

    // Only rows 0 to 3 exist, so picking row 10 must leave "Kick 9" current.
    panel.pickCategory (10);
    EXPECT_EQ (panel.getCurrentCategoryId(), 4);
}

TEST_F (PresetBrowserPanelTest, WithoutALibraryOnlyAnEmptyBasicIsOffered)
{
    // The preset is really on disk, so the empty list below comes from the missing library path
    // and not from an empty folder.
    writePreset ("Kick.tcpreset");
    session.setLibraryPath ({});

    panel.open();

    EXPECT_EQ (panel.getCategoryNames(), juce::StringArray ({ "Basic" }));
    EXPECT_EQ (panel.getNumRows(), 0);
    // Row 0 does not exist in an empty list. The click must be ignored, and -1 is the value for no
    // previewed row.
    panel.clickPreset (0);
    EXPECT_EQ (panel.getPreviewedRow(), -1);
}

TEST_F (PresetBrowserPanelTest, AClickAuditionsAPresetAndASecondClickStopsIt)
{
    writePreset ("A.tcpreset");
    writePreset ("B.tcpreset");
    writePreset ("C.tcpreset");
    // Only A and B get a preview. C is left without one for the last part of the test.
    writePreview ("A");
    writePreview ("B");
    panel.open();

    panel.clickPreset (0);
    EXPECT_EQ (panel.getPreviewedRow(), 0);
    EXPECT_TRUE (processor.isPreviewPlaying());

    // Clicking another row while A plays switches straight to B, with no stop in between.
    panel.clickPreset (1);
    EXPECT_EQ (panel.getPreviewedRow(), 1);
    EXPECT_EQ (panel.getPresetList().getSelectedRow(), 1);
    EXPECT_TRUE (processor.isPreviewPlaying());

    // The same row again works as a stop button, so both the marker and the sound must go.
    panel.clickPreset (1);
    EXPECT_EQ (panel.getPreviewedRow(), -1);
    EXPECT_FALSE (processor.isPreviewPlaying());

    panel.clickPreset (0);
    panel.clickPreset (2);
    EXPECT_EQ (panel.getPreviewedRow(), -1) << "C has no preview: its click silences A";
    EXPECT_FALSE (processor.isPreviewPlaying());
    EXPECT_EQ (panel.getPresetList().getSelectedRow(), 2);
}

TEST_F (PresetBrowserPanelTest, TheMarkerGoesOutWhenThePreviewEndsAndEveryRefillResetsIt)
{
    writePreset ("A.tcpreset");
    writePreset ("Hard/B.tcpreset");
    writePreview ("A");
    panel.open();

    panel.clickPreset (0);
    // Stops the sound behind the panel's back, as happens when a preview reaches its end. The
    // panel finds out by polling, so the loop runs for three poll periods to leave some slack.
    processor.stopPreview();
    test::runMessageLoop (3 * PresetBrowserPanel::previewPollMs);
    EXPECT_EQ (panel.getPreviewedRow(), -1);

    // Starts A again so that the change of category has both a marker to reset and a sound to
    // stop.
    panel.clickPreset (0);
    pickCategory ("Hard");
    EXPECT_EQ (panel.getPreviewedRow(), -1);
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST_F (PresetBrowserPanelTest, DoubleClickAndReturnHandTheRowToTheEditorAndStopThePreview)
{
    writePreset ("A.tcpreset");
    const auto b = writePreset ("B.tcpreset");
    writePreview ("A");
    panel.open();

    juce::Array<juce::File> loaded;
    panel.onLoadPreset = [&] (const juce::File& file) { loaded.add (file); };

    // A must be playing first, or the check that the double click silences it would prove nothing.
    panel.clickPreset (0);
    panel.listBoxItemDoubleClicked (1, doubleClickOn (panel.getPresetList()));
    EXPECT_FALSE (processor.isPreviewPlaying());

    panel.returnKeyPressed (1);
    // The list has two rows, so row 5 must hand over nothing. That is why B is expected exactly
    // twice, once for the double click and once for the Return key on row 1.
    panel.returnKeyPressed (5);
    EXPECT_EQ (loaded, juce::Array<juce::File> ({ b, b }));
    EXPECT_TRUE (panel.isVisible()) << "the editor hides the panel, not the panel itself";
}

TEST_F (PresetBrowserPanelTest, SavingIntoACategoryWritesThePresetAndItsPreviewAndRebuildsTheLists)
{
    writePreset ("Hard/Slam.tcpreset");
    panel.open();
    pickCategory ("Hard");

    // The name is passed without an extension. The save must add it, and the checks below make
    // sure that no file with the bare name is left behind.
    panel.saveTo (presets().getChildFile ("Hard/New Kick"));

    const auto saved = presets().getChildFile ("Hard/New Kick.tcpreset");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (presets().getChildFile ("Hard/New Kick").exists());
    // Read before the message loop has run, so the status must be set by the save call itself and
    // not by a later message.
    EXPECT_EQ (dynamic_cast<juce::Label*> (panel.findChildWithID ("previewStatusLabel"))->getText(),
               "Rendering the preview of \"New Kick\"...");

    const auto run = finishSaves();
    ASSERT_TRUE (run.finished);
    // A long gap would mean that the rendering had blocked the message thread and frozen the
    // window.
    EXPECT_LT (run.longestGapMs, longestStallMs);
    EXPECT_TRUE (dynamic_cast<juce::Label*> (panel.findChildWithID ("previewStatusLabel"))->getText().isEmpty());

    const auto preview = presets().getChildFile (".previews/New Kick_preview.wav");
    EXPECT_TRUE (preview.existsAsFile());
    EXPECT_EQ (panel.getCurrentCategoryId(), PresetBrowserPanel::basicId) << "categories rebuilt";

    // The rebuild went back to Basic, so the category has to be picked again. "New Kick" sorts
    // before "Slam" and is therefore row 0 for the click below.
    pickCategory ("Hard");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "New Kick.tcpreset", "Slam.tcpreset" }));

    panel.clickPreset (0);
    EXPECT_EQ (panel.getPreviewedRow(), 0) << "the rendered preview can be auditioned";
}

TEST_F (PresetBrowserPanelTest, APreviewRenderedInTheBackgroundIsTheOneTheKickItselfRenders)
{
    // The kick gets a sample layer so that the comparison also covers audio that the background
    // render has to take over from the processor.
    const auto sample = test::writeWav (folder.file ("boom.wav"), test::sine (60.0, 0.3, previewRate, 0.5f, 2), previewRate);
    ASSERT_TRUE (processor.layer (4).loadSample (sample, processor.getFormatManager()));
    juce::StringArray problems;
    panel.showProblem = [&] (const juce::String& message) { problems.add (message); };
    panel.open();

    // Without an audio device, and with one that has played: the kick as the user hears it.
    for (const auto deviceRate : { 0.0, 48000.0 })
    {
        SCOPED_TRACE (deviceRate);
        // A rate of 0 stands for no audio device, so preparing is skipped. That case has to come
        // first, because the processor stays prepared after the second one.
        if (deviceRate > 0.0)
        {
            processor.setPlayConfigDetails (0, 2, deviceRate, 256);
            processor.prepareToPlay (deviceRate, 256);
        }

        // The rate is part of the name, so the second save does not meet an existing preset and no
        // question is asked.
        const auto saved = presets().getChildFile ("Kick at " + juce::String (deviceRate) + ".tcpreset");
        panel.saveTo (saved);
        ASSERT_TRUE (finishSaves().finished);
        const auto preview = PresetFiles::getPreviewFile (library(), saved);
        const auto inBackground = folder.file ("background.wav");
        // Moving the file away ensures that the one compared below was written by the direct
        // render and is not the background result compared with itself. In the second pass the
        // move replaces the copy from the first.
        ASSERT_TRUE (preview.moveFileTo (inBackground));

        // Renders the same preset again through a direct call. Both files must match byte for
        // byte, so any difference in rate, length or state would show.
        ASSERT_TRUE (PresetFiles (processor, session.statePart()).renderPreview (saved));
        EXPECT_TRUE (preview.hasIdenticalContentTo (inBackground));
    }
    EXPECT_EQ (problems, juce::StringArray());
}

TEST_F (PresetBrowserPanelTest, SavingOverAnExistingPresetAsksFirstWhateverCaseOrExtensionWasTyped)
{
    const auto slam = writePreset ("Hard/Slam.tcpreset");
    panel.open();

    // One name as typed into the save dialog, and whether saving under it must ask before
    // replacing "Slam".
    struct Case
    {
        const char* typed;
        bool asks;
    };

    // Case is ignored and a typed extension is replaced, so even "Slam.wav" leads to the existing
    // "Slam.tcpreset". "Slam 2" must stay last, because it adds a second file to the folder that
    // the file count below would see.
    const Case cases[] = {
        { "Slam", true },          { "slam", true },     { "Slam.tcpreset", true },
        { "SLAM.TCPRESET", true }, { "Slam.wav", true }, { "Slam 2", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        juce::StringArray asked;
        std::function<void()> replace;
        // Keeps the answer for later instead of giving it at once, so the test can look at the
        // file while the question is still open. The handler refers to locals of this pass and is
        // therefore set anew each time.
        panel.askToReplace = [&] (const juce::String& name, std::function<void()> r)
        {
            asked.add (name);
            replace = std::move (r);
        };

        panel.saveTo (presets().getChildFile ("Hard").getChildFile (c.typed));
        finishSaves();

        // The question names the preset as it is spelled on disk: typing "slam" still asks about
        // "Slam".
        EXPECT_EQ (asked, c.asks ? juce::StringArray ("Slam") : juce::StringArray());
        EXPECT_EQ (slam.loadFileAsString(), "<placeholder/>") << "nothing is written before the answer";

        // Without a question replace is empty, and calling an empty std::function throws.
        if (!c.asks)
            continue;

        // Cancelling is not calling replace; agreeing replaces the existing preset, whatever was typed.
        replace();
        finishSaves();
        EXPECT_TRUE (slam.loadFileAsString().contains ("<ThudcraftPreset"));
        EXPECT_EQ (presets().getChildFile ("Hard").getNumberOfChildFiles (juce::File::findFiles), 1) << "no second file";
        // Puts the placeholder back so that the next pass can again tell an untouched file from a
        // replaced one.
        test::writeBytes (slam, "<placeholder/>");
    }

    EXPECT_TRUE (presets().getChildFile ("Hard/Slam 2.tcpreset").existsAsFile());
}

TEST_F (PresetBrowserPanelTest, APreviewGoesOnWhenItsPanelGoesAndTheNextPanelFollowsIt)
{
    // The preview's clone is made on the message thread: without the loop it cannot end yet.
    auto saver = std::make_unique<PresetBrowserPanel> (processor, session);
    saver->saveTo (presets().getChildFile ("New Kick"));
    // Destroys the panel while its job is still pending. The job is held by the session, which is
    // why it outlives the panel that started it.
    saver = nullptr;
    ASSERT_TRUE (session.getJobs().isRunning (KickJobs::Kind::presetPreview));

    PresetBrowserPanel next{ processor, session };
    // Casting to a reference throws if the label is missing, so no null check is needed.
    auto& status = dynamic_cast<juce::Label&> (*next.findChildWithID ("previewStatusLabel"));
    // The new panel has not been opened and no message has been delivered, so it must pick up the
    // running job while it is being constructed.
    EXPECT_EQ (status.getText(), "Rendering the preview of \"New Kick\"...");
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !next.isRenderingPreview(); }, previewTimeoutMs).finished);

    EXPECT_GT (presets().getChildFile (".previews/New Kick_preview.wav").getSize(), 0);
    EXPECT_TRUE (status.getText().isEmpty());
    EXPECT_FALSE (session.getJobs().isHeld (KickJobs::Kind::presetPreview)) << "the next panel took the result";
}

TEST_F (PresetBrowserPanelTest, AFullDiskIsReportedAndKeepsTheOldPresetAndPreview)
{
    const auto slam = writePreset ("Slam.tcpreset");
    const auto preview = writePreview ("Slam");
    // The content is kept because a later check must show that the old preview survived, not
    // merely that some file exists.
    const auto previewBefore = preview.loadFileAsString();
    panel.open();
    juce::StringArray problems;
    panel.showProblem = [&] (const juce::String& message) { problems.add (message); };
    // Agrees at once, since "Slam" exists and its save would otherwise wait for an answer and
    // never reach the disk.
    panel.askToReplace = [] (const juce::String&, std::function<void()> replace) { replace(); };

    {
        // The braces confine the limit to the two saves, so that the checks afterwards run without
        // it. Both files would exceed it, one replacing a preset and one new.
        test::FileSizeLimit fullDisk (16);
        panel.saveTo (presets().getChildFile ("Slam"));
        panel.saveTo (presets().getChildFile ("New"));
        finishSaves();
    }

    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ (problems.size(), 2);
    EXPECT_TRUE (problems[0].contains ("\"Slam\" could not be saved"));
    EXPECT_TRUE (problems[1].contains ("\"New\" could not be saved"));
    EXPECT_EQ (slam.loadFileAsString(), "<placeholder/>");
    EXPECT_EQ (preview.loadFileAsString(), previewBefore);
    EXPECT_FALSE (presets().getChildFile ("New.tcpreset").exists());

    // Room for the preset but not for its preview.
    problems.clear();
    {
        // Now the preset itself is replaced and only the preview fails, so a single problem is
        // expected and it must speak of the preview.
        test::FileSizeLimit nearlyFull (40000);
        panel.saveTo (presets().getChildFile ("Slam"));
        finishSaves();
    }

    EXPECT_TRUE (slam.loadFileAsString().contains ("<ThudcraftPreset"));
    EXPECT_EQ (preview.loadFileAsString(), previewBefore) << "the old preview, not part of a new one";
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains ("its preview could not be written"));
}

TEST_F (PresetBrowserPanelTest, SavingWithoutALibraryWritesTheFileButNoPreview)
{
    session.setLibraryPath ({});
    panel.open();

    const auto chosen = folder.file ("Elsewhere/Kick.tcpreset");
    // The folder lies outside the library and has to exist before the save.
    chosen.getParentDirectory().createDirectory();
    panel.saveTo (chosen);
    finishSaves();

    EXPECT_TRUE (chosen.existsAsFile());
    // The library folders are still on disk, so this shows that the save left them alone once the
    // session had no library.
    EXPECT_FALSE (presets().getChildFile (".previews").exists());
}

TEST_F (PresetBrowserPanelTest, ControlsSitInTheCentredBox)
{
    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "presetBrowserCategoryList", { 336, 374, 150, 404 } },
        { "presetBrowserList", { 496, 354, 368, 424 } },
        { "saveAsButton", { 606, 786, 140, 26 } },
        { "closeButton", { 754, 786, 110, 26 } },
    };

    // A box of 560 x 520 centred in 1200 x 1136 starts at ((1200 - 560) / 2, (1136 - 520) / 2) =
    // (320, 308). With a margin of 16 its content ends at x 864 and y 812, which is where the
    // close button ends: 754 + 110 and 786 + 26.
    EXPECT_EQ (panel.getBoxBounds(), juce::Rectangle<int> (320, 308, 560, 520));
    for (const auto& c : cases)
    {
        auto* child = panel.findChildWithID (c.id);
        ASSERT_NE (child, nullptr) << c.id;
        EXPECT_EQ (child->getBounds(), c.bounds) << c.id;
    }
}

TEST_F (PresetBrowserPanelTest, CloseHidesThePanelAndStopsThePreview)
{
    writePreset ("A.tcpreset");
    writePreview ("A");
    panel.open();
    panel.clickPreset (0);

    dynamic_cast<juce::Button*> (panel.findChildWithID ("closeButton"))->triggerClick();
    // triggerClick() only posts the click, so the panel is still visible until the loop has run.
    test::runMessageLoop (30);

    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST_F (PresetBrowserPanelTest, TheLoadedPresetIsMarked)
{
    writePreset ("A.tcpreset");
    const auto loaded = writePreset ("B.tcpreset");
    writePreset ("C.tcpreset");
    // Set before open(), so the list is built with the loaded preset already known.
    session.setPresetPath (loaded.getFullPathName());
    panel.open();
    ASSERT_EQ (listedNames(), juce::StringArray ({ "A.tcpreset", "B.tcpreset", "C.tcpreset" }));

    for (int row = 0; row < 3; ++row)
    {
        juce::Image image (juce::Image::ARGB, 300, 30, true);
        juce::Graphics g (image);
        panel.paintListBoxItem (row, g, image.getWidth(), image.getHeight(), false);
        // Samples the left edge halfway down the row. The comparison must be true for row 1 and
        // false for the other two, so a marker on every row fails as well.
        EXPECT_EQ (image.getPixelAt (1, 15) == Palette::accent, row == 1) << "row " << row;
    }
}

TEST_F (PresetBrowserPanelTest, PaintsEveryKindOfRow)
{
    writePreset ("A.tcpreset");
    writePreset ("B.tcpreset");
    // Only A has a preview and it is playing, so the painted list holds a playing row and a row
    // without a preview.
    writePreview ("A");
    panel.open();
    panel.clickPreset (0);

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);

    const auto box = panel.getBoxBounds();
    // Four pixels below the top edge of the box the image must be fully opaque, while the corner
    // outside it stays translucent.
    EXPECT_EQ (image.getPixelAt (box.getCentreX(), box.getY() + 4).getAlpha(), 0xff);
    EXPECT_LT (image.getPixelAt (4, 4).getAlpha(), 0xff) << "the backdrop only dims";
}
} // namespace
