/*
 * Tests a panel that lists a layer's samples by category, previews and stars them, and hands the
 * chosen file to a callback. The fixture fills real folders with wav files, opens the panel for a
 * layer and drives it by calling its list callbacks, key handler and buttons directly. Results are
 * read back from the panel, the processor and the lists stored in the library. Files and stored
 * lists have to be in place before openForLayer, which builds the categories. A preview advances
 * as the rig renders blocks, and its marker follows once the message loop runs, so tests pump both
 * by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "library/KickSession.h"
#include "editor/Palette.h"
#include "editor/SampleBrowserPanel.h"
#include "editor/SampleListBox.h"
#include "files/LibraryFolder.h"
#include "library/LibraryTestSupport.h"
#include "files/SampleCategories.h"
#include "files/SettingsFiles.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

namespace
{
// The expected positions in the layout and painting tests are worked out for this size, so
// changing it means recomputing them.
constexpr int designWidth = 1200;
constexpr int designHeight = 1136;
// Button::triggerClick posts a message instead of calling the handler, so the message loop has to
// run this long before a click shows any effect.
constexpr int clickDeliveryMs = 30;
// Longer than the panel's 125 ms poll of the preview.
constexpr int previewPollWaitMs = 300;
constexpr double fileRate = 44100.0;
// Layer indices, used to pick the layer's folder, its colour and its user folder setting.
constexpr int transientLayer = 0;
constexpr int punchLayer = 1;

// Inside the marker zone, which covers x from 0 to 27 of a row.
constexpr float markerX = 14.0f;
// Inside the name zone, which starts at x = 28 and ends 27 pixels from the row's right edge.
constexpr float nameX = 100.0f;

/** A panel at the editor's design size over a prepared processor, with a private settings
    folder and a linked library whose layer folders the tests fill. */
class SampleBrowserPanelTest : public ::testing::Test
{
public:
    SampleBrowserPanelTest()
    {
        // The folders are created before the session is pointed at them, so each test starts with
        // a linked library that exists. A test that wants none sets another path itself.
        LibraryFolder::createLibraryFolders (library);
        session.setLibraryPath (library.getFullPathName());
        panel.setBounds (0, 0, designWidth, designHeight);
    }

    [[nodiscard]] juce::File layerFolder (int layer) const { return LibraryFolder::getLayerFolder (library, layer); }

    // Writes a sample and returns its full path, the form in which the panel and the stored lists
    // report files.
    static juce::String addSample (const juce::File& file) { return test::writeSample (file).getFullPathName(); }

    /** Samples a.wav, b.wav and c.wav in a layer's folder, listed in that order under "Basic". */
    juce::StringArray addThreeSamples (int layer)
    {
        // The order of the returned paths matches the rows under "Basic", so tests can use
        // paths[row] for the sample shown in that row.
        juce::StringArray paths;

        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
            paths.add (addSample (layerFolder (layer).getChildFile (name)));

        return paths;
    }

    template <typename Type>
    Type& child (const juce::String& id)
    {
        // Component::findChildWithID looks at direct children only, so a control nested deeper is
        // not found here. Throwing lets callers use the result as a plain reference: googletest
        // reports the exception as a failure of the running test.
        if (auto* found = dynamic_cast<Type*> (panel.findChildWithID (id)))
            return *found;

        throw std::runtime_error ("no child " + id.toStdString() + " of the expected type");
    }

    SampleListBox& sampleList() { return child<SampleListBox> ("sampleBrowserList"); }
    juce::ListBox& categoryList() { return child<juce::ListBox> ("sampleBrowserCategoryList"); }

    void setPlaySample (bool on)
    {
        // Set without notification, so no click handler runs. The tests that use this hold only if
        // the panel takes the state from the button itself.
        child<juce::ToggleButton> ("playSampleToggle").setToggleState (on, juce::dontSendNotification);
    }

    /** x in row coordinates; a negative x counts from the row's right edge. */
    juce::MouseEvent mouseAt (float x)
    {
        // The event has no modifier keys and a click count of 1. The row width is read from the
        // list, which leaves out a scroll bar, so the list must have its bounds before this is
        // called. For a row 400 wide, x = -5 becomes 395.
        auto& list = sampleList();
        const juce::Point<float> position{ x < 0.0f ? (float) list.getVisibleRowWidth() + x : x, 20.0f };
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &list, &list, now, position, now, 1, false);
    }

    // Calls the list model's callback directly, bypassing the list box's own mouse handling. The
    // list box therefore does not select the row as it would for a real click.
    void clickRow (int row, float x) { panel.listBoxItemClicked (row, mouseAt (x)); }
    // Five pixels from the right edge lies inside the star zone, which is the last 26 pixels of
    // the row.
    void clickStar (int row) { clickRow (row, -5.0f); }

    // The key goes straight to the list, so it needs no keyboard focus. The result tells whether
    // the list or the panel behind it used the key.
    bool press (const juce::KeyPress& key) { return sampleList().keyPressed (key); }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        test::runMessageLoop (clickDeliveryMs);
    }

    // Asks the processor whether sound is playing. The row marked in the panel is separate state,
    // read with getPreviewedRow, and can lag behind this until the panel polls.
    [[nodiscard]] bool previewPlaying() const { return rig.processor.isPreviewPlaying(); }

    // The order of these members matters: library is built from folder, session refers to the
    // rig's processor, and panel refers to both. Members are destroyed in reverse, so the panel
    // goes first, while what it refers to still exists.
    test::ScopedHome home;
    test::TempFolder folder;
    const juce::File library = folder.file ("Library");
    test::Rig rig;
    KickSession session{ rig.processor };
    SampleBrowserPanel panel{ rig.processor, session };
};

TEST_F (SampleBrowserPanelTest, OpeningShowsTheLayersCategoriesAndEachListsItsSamples)
{
    // The names are chosen to tell a natural, case-insensitive order from a plain text sort, which
    // would put kick10 before Kick2 and "10 Hard" before "2 Soft". The text file and the sample
    // one folder deeper must not be listed at all.
    const auto punch = layerFolder (punchLayer);
    const auto kick2 = addSample (punch.getChildFile ("Kick2.wav"));
    const auto kick10 = addSample (punch.getChildFile ("kick10.wav"));
    addSample (punch.getChildFile ("kick1.WAV"));
    addSample (punch.getChildFile ("2 Soft/soft.wav"));
    addSample (punch.getChildFile ("10 Hard/hard.wav"));
    addSample (punch.getChildFile ("10 Hard/Deeper/deep.wav"));
    test::writeBytes (punch.getChildFile ("notes.txt"), "not a sample");
    const auto user = folder.file ("MyKicks");
    addSample (user.getChildFile ("mine.wav"));
    SettingsFiles::writeUserLibrary (punchLayer, user.getFullPathName());

    const auto otherLayer = addSample (layerFolder (transientLayer).getChildFile ("t.wav"));
    // This file is never written. Its path goes into the recent list to show that an entry without
    // a file is skipped.
    const auto deleted = punch.getChildFile ("deleted.wav").getFullPathName();
    LibraryFolder::setFavorite (library, otherLayer, true);
    LibraryFolder::setFavorite (library, kick2, true);
    // Each call puts its path at the front, so the stored order is kick10, deleted, Kick2, t.
    // Without the missing file and the other layer's sample, kick10 and Kick2 remain.
    for (const auto& path : { otherLayer, kick2, deleted, kick10 })
        LibraryFolder::addRecent (library, path);

    panel.openForLayer (punchLayer, "Punch");

    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getLayerIndex(), punchLayer);
    EXPECT_EQ (child<juce::Label> ("titleLabel").getText(), "Load sample for Punch");
    EXPECT_EQ (panel.getCategoryNames(), juce::StringArray ({ "Basic", "2 Soft", "10 Hard", "(USER)", "Favourites", "Recent" }));
    // Basic and the subfolders are numbered from 1 in row order, while the special categories have
    // fixed ids. The user folder's id is the highest of the three, although its row comes first.
    EXPECT_EQ (panel.getCategoryIds(), juce::Array<int> ({ 1, 2, 3, 9003, 9001, 9002 }));
    EXPECT_EQ (child<juce::Button> ("userLibraryButton").getButtonText(), "USER: MyKicks");

    // One category row and the file names it should list, in order.
    struct Listing
    {
        int row;
        juce::StringArray names;
    };

    // Recent entries keep their stored order; missing files and other layers' samples are left out.
    const Listing listings[] = {
        { 0, { "kick1.WAV", "Kick2.wav", "kick10.wav" } },
        { 1, { "soft.wav" } },
        { 2, { "hard.wav" } },
        { 3, { "mine.wav" } },
        { 4, { "Kick2.wav" } },
        { 5, { "kick10.wav", "Kick2.wav" } },
    };

    for (const auto& listing : listings)
    {
        SCOPED_TRACE (listing.row);
        panel.pickCategory (listing.row);

        EXPECT_EQ (panel.getCurrentCategoryId(), panel.getCategoryIds()[listing.row]);
        EXPECT_EQ (categoryList().getSelectedRow(), listing.row);
        EXPECT_EQ (test::fileNames (panel.getSamplePaths()), listing.names);
        EXPECT_EQ (sampleList().getSelectedRow(), 0);
    }

    // There are six categories, rows 0 to 5, so row 6 is out of range. The pick is ignored and the
    // last valid one, Recent, stays current.
    panel.pickCategory (6);
    EXPECT_EQ (panel.getCurrentCategoryId(), SampleCategories::recentId);
}

TEST_F (SampleBrowserPanelTest, WithoutALibraryOnlyBasicAndAUserFolderAreOfferedAndNothingIsWritten)
{
    // The path points to a folder that does not exist. Opening, starring and loading must all cope
    // with that and must not create it.
    session.setLibraryPath (folder.file ("Moved away").getFullPathName());
    const auto user = folder.file ("Own");
    const auto own = addSample (user.getChildFile ("own.wav"));
    // Stored for the punch layer alone, so the transient layer opened first still offers to link a
    // folder.
    SettingsFiles::writeUserLibrary (punchLayer, user.getFullPathName());

    panel.openForLayer (transientLayer, "Transient");
    EXPECT_EQ (panel.getCategoryNames(), juce::StringArray ({ "Basic" }));
    EXPECT_TRUE (panel.getSamplePaths().isEmpty());
    EXPECT_EQ (child<juce::Button> ("userLibraryButton").getButtonText(), "+ User-Library");

    panel.openForLayer (punchLayer, "Punch");
    ASSERT_EQ (panel.getCategoryNames(), juce::StringArray ({ "Basic", "(USER)" }));
    panel.pickCategory (1);
    ASSERT_EQ (panel.getSamplePaths(), juce::StringArray ({ own }));

    // Favourites are stored in the library, so without one the star has nowhere to go and the list
    // stays empty.
    clickStar (0);
    EXPECT_TRUE (panel.getFavorites().isEmpty());

    juce::File loaded;
    panel.onLoad = [&] (int, const juce::File& file) { loaded = file; };
    // Loading still works without a library: the callback receives the file although it cannot be
    // remembered as recent.
    panel.returnKeyPressed (0);

    EXPECT_EQ (loaded.getFullPathName(), own);
    EXPECT_FALSE (folder.file ("Moved away").exists());
}

TEST_F (SampleBrowserPanelTest, StarsWriteTheFavouritesAndUnstarringInFavouritesDropsTheRow)
{
    const auto paths = addThreeSamples (transientLayer);
    panel.openForLayer (transientLayer, "Transient");

    // Starring row 2 and then row 0 gives the order 0, 2, because the newest star goes to the
    // front.
    clickStar (2);
    clickStar (0);

    const juce::StringArray newestFirst{ paths[0], paths[2] };
    EXPECT_EQ (LibraryFolder::readFavorites (library), newestFirst);
    EXPECT_EQ (panel.getFavorites(), newestFirst);
    EXPECT_EQ (panel.getSamplePaths(), paths) << "starring outside \"Favourites\" keeps every row";
    EXPECT_FALSE (panel.getCategoryNames().contains ("Favourites")) << "categories are rebuilt only on opening";

    // Opening again rebuilds the categories, and now that a favourite of this layer exists, its
    // category appears.
    panel.openForLayer (transientLayer, "Transient");
    const auto favoritesRow = panel.getCategoryIds().indexOf (SampleCategories::favoritesId);
    ASSERT_GE (favoritesRow, 0);
    panel.pickCategory (favoritesRow);
    ASSERT_EQ (panel.getSamplePaths(), newestFirst);

    // Row 0 of this category is paths[0], the newest star. Removing it moves paths[2] up to row 0.
    clickStar (0);
    EXPECT_EQ (panel.getSamplePaths(), juce::StringArray ({ paths[2] }));
    EXPECT_EQ (LibraryFolder::readFavorites (library), juce::StringArray ({ paths[2] }));

    // Back under "Basic", row 2 is paths[2] again. Unstarring it here empties the stored list but
    // keeps the row, unlike in the favourites category.
    panel.pickCategory (0);
    clickStar (2);
    EXPECT_EQ (panel.getSamplePaths(), paths);
    EXPECT_TRUE (LibraryFolder::readFavorites (library).isEmpty());
}

TEST_F (SampleBrowserPanelTest, DoubleClickOrReturnLoadsTheRowRemembersItAndCloses)
{
    const auto paths = addThreeSamples (punchLayer);

    // Two ways to load a row. Each receives the fixture as an argument, so the table can be built
    // from lambdas without captures.
    struct LoadCase
    {
        const char* name;
        int row;
        std::function<void (SampleBrowserPanelTest&, int row)> load;
    };

    const LoadCase cases[] = {
        { "double-click", 1,
          [] (SampleBrowserPanelTest& t, int row) { t.panel.listBoxItemDoubleClicked (row, t.mouseAt (nameX)); } },
        { "Return", 2,
          [] (SampleBrowserPanelTest& t, int row)
          {
              // Return acts on the selected row, so the row has to be selected first. The
              // double-click callback is given its row directly.
              t.sampleList().selectRow (row);
              EXPECT_TRUE (t.press (juce::KeyPress (juce::KeyPress::returnKey)));
          } },
    };

    juce::StringArray expectedRecent;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.openForLayer (punchLayer, "Punch");
        // A preview of a different row is running when the load happens, so the checks below show
        // that loading silences it.
        clickRow (0, markerX);
        ASSERT_TRUE (previewPlaying());

        int loadedLayer = -1;
        juce::File loadedFile;
        // Set anew on each pass, because the callback captures that pass's local variables by
        // reference.
        panel.onLoad = [&] (int layer, const juce::File& file)
        {
            loadedLayer = layer;
            loadedFile = file;
        };

        c.load (*this, c.row);
        // Rows 1 and 2 are loaded in turn and the newest goes first, so the list ends as c.wav,
        // b.wav.
        expectedRecent.insert (0, paths[c.row]);

        EXPECT_EQ (loadedLayer, punchLayer);
        EXPECT_EQ (loadedFile.getFullPathName(), paths[c.row]);
        EXPECT_FALSE (panel.isVisible());
        EXPECT_FALSE (previewPlaying());
        EXPECT_EQ (LibraryFolder::readRecent (library), expectedRecent);
    }
}

TEST_F (SampleBrowserPanelTest, TheMarkerZonePreviewsAlwaysAndTheNameZoneOnlyWithPlaySample)
{
    addThreeSamples (transientLayer);

    struct ZoneCase
    {
        const char* name;
        bool playSample;
        float x;
        bool previews;
    };

    // The cases sit on both sides of each border: 27 is still marker and 28 already name, while
    // -27 is still name and -26 already star. The star never previews, even with the switch on.
    const ZoneCase cases[] = {
        { "marker, Play Sample off", false, markerX, true },
        { "last marker pixel, Play Sample off", false, 27.0f, true },
        { "first name pixel, Play Sample off", false, 28.0f, false },
        { "name, Play Sample on", true, nameX, true },
        { "last name pixel, Play Sample on", true, -27.0f, true },
        { "star, Play Sample on", true, -26.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.openForLayer (transientLayer, "Transient");
        setPlaySample (c.playSample);

        clickRow (1, c.x);

        EXPECT_EQ (previewPlaying(), c.previews);
        EXPECT_EQ (panel.getPreviewedRow(), c.previews ? 1 : -1);

        // Played to its end, the preview needs no stopping (which waits for an audio thread).
        rig.renderSeconds (0.1);
    }
}

TEST_F (SampleBrowserPanelTest, ASecondMarkerClickStopsThePreviewAndAnotherRowTakesItOver)
{
    addThreeSamples (transientLayer);
    panel.openForLayer (transientLayer, "Transient");
    setPlaySample (false);

    // Two different rows in a row: the second click moves the preview instead of stopping it. A
    // click on the row that is already playing, as in the next step, stops it.
    clickRow (0, markerX);
    clickRow (2, markerX);
    EXPECT_EQ (panel.getPreviewedRow(), 2);
    EXPECT_TRUE (previewPlaying());

    clickRow (2, markerX);
    EXPECT_EQ (panel.getPreviewedRow(), -1);
    EXPECT_FALSE (previewPlaying());
}

TEST_F (SampleBrowserPanelTest, ARowNoFormatReadsLeavesThePlayingPreviewAndItsMarkerAlone)
{
    addThreeSamples (transientLayer);
    // Listing goes by the file's extension, so this file gets a row. It fails only when a preview
    // tries to read it.
    test::writeBytes (layerFolder (transientLayer).getChildFile ("d.wav"), "no audio in here");
    panel.openForLayer (transientLayer, "Transient");
    ASSERT_EQ (panel.getSamplePaths().size(), 4);

    clickRow (0, markerX);
    clickRow (3, markerX);
    EXPECT_EQ (panel.getPreviewedRow(), 0);
    EXPECT_TRUE (previewPlaying());

    // The switch is on by default, so moving to the last row with End tries to audition d.wav as
    // well. The selection moves, yet the marker stays with the row that still plays.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_EQ (sampleList().getSelectedRow(), 3);
    EXPECT_EQ (panel.getPreviewedRow(), 0);
}

TEST_F (SampleBrowserPanelTest, KeysAuditionWithPlaySampleAndOnlyMoveWithoutIt)
{
    addThreeSamples (punchLayer);

    for (const auto playSample : { true, false })
    {
        SCOPED_TRACE (playSample ? "Play Sample on" : "Play Sample off");
        // Opening selects row 0, which is where the key presses below start from, so each pass
        // begins in the same state.
        panel.openForLayer (punchLayer, "Punch");
        setPlaySample (playSample);
        // The row a plain key press should leave marked: the new row with the switch on, and -1,
        // no marker, with it off.
        const auto expectedPreview = [&] (int row) { return playSample ? row : -1; };

        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
        EXPECT_EQ (sampleList().getSelectedRow(), 1);
        EXPECT_EQ (panel.getPreviewedRow(), expectedPreview (1));
        EXPECT_EQ (previewPlaying(), playSample);

        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::endKey)));
        EXPECT_EQ (sampleList().getSelectedRow(), 2);
        EXPECT_EQ (panel.getPreviewedRow(), expectedPreview (2));

        // Shift moves the selection without auditioning.
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ (sampleList().getSelectedRow(), 1);
        EXPECT_EQ (panel.getPreviewedRow(), expectedPreview (2));

        // Space toggles the selected row whatever the switch says.
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_EQ (panel.getPreviewedRow(), 1);
        EXPECT_TRUE (previewPlaying());
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_EQ (panel.getPreviewedRow(), -1);
        EXPECT_FALSE (previewPlaying());

        // Escape is reported as not handled and leaves the panel open, so a parent component can
        // still act on it.
        EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_TRUE (panel.isVisible());
    }
}

TEST_F (SampleBrowserPanelTest, TheMarkerGoesOutOnceThePreviewHasPlayedToItsEnd)
{
    // The file lasts 0.02 s, which is 882 frames at 44.1 kHz, so the 0.2 s rendered below plays
    // well past its end.
    test::writeWav (layerFolder (transientLayer).getChildFile ("tiny.wav"), test::sine (200.0, 0.02, fileRate), fileRate);
    panel.openForLayer (transientLayer, "Transient");
    clickRow (0, markerX);
    ASSERT_TRUE (previewPlaying());

    // The wait spans at least one poll. No blocks are rendered meanwhile, so the poll finds the
    // preview still playing and keeps the marker.
    test::runMessageLoop (previewPollWaitMs);
    EXPECT_EQ (panel.getPreviewedRow(), 0) << "the preview only moves while blocks are processed";

    rig.renderSeconds (0.2);
    // The processor reports the end as soon as the blocks are rendered. The marker follows only
    // after the message loop lets the panel poll again.
    ASSERT_FALSE (previewPlaying());
    test::runMessageLoop (previewPollWaitMs);
    EXPECT_EQ (panel.getPreviewedRow(), -1);
}

TEST_F (SampleBrowserPanelTest, FooterButtonsCloseThePanelAndHandTheLayerToTheirCallback)
{
    constexpr int layer = 3;
    addThreeSamples (layer);

    // The layer index each callback should receive when the button is clicked, or -1 when it must
    // not be called.
    struct ButtonCase
    {
        const char* id;
        int expectedChooseOther, expectedClear;
    };

    const ButtonCase cases[] = {
        { "clearLayerButton", -1, layer },
        { "chooseOtherButton", layer, -1 },
        { "closeButton", -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        int choseOther = -1, cleared = -1;
        auto loaded = false;
        panel.onChooseOther = [&] (int index) { choseOther = index; };
        panel.onClear = [&] (int index) { cleared = index; };
        panel.onLoad = [&] (int, const juce::File&) { loaded = true; };

        panel.openForLayer (layer, "Crunch/Bass");
        // Starts a preview so that the check after the click shows each button stopping it as well
        // as hiding the panel.
        clickRow (0, markerX);
        click (child<juce::Button> (c.id));

        EXPECT_FALSE (panel.isVisible());
        EXPECT_FALSE (previewPlaying());
        EXPECT_EQ (choseOther, c.expectedChooseOther);
        EXPECT_EQ (cleared, c.expectedClear);
        EXPECT_FALSE (loaded);
    }
}

TEST_F (SampleBrowserPanelTest, LinkingAUserFolderPicksUserAndListsItsSamples)
{
    constexpr int layer = 2;
    addThreeSamples (layer);
    panel.openForLayer (layer, "Top Kick");
    auto& userButton = child<juce::Button> ("userLibraryButton");
    EXPECT_EQ (userButton.getButtonText(), "+ User-Library");
    EXPECT_EQ (userButton.getTooltip(),
               "Link your own folder of samples for this layer - will then appear as the \"(USER)\" category on the left.");

    // A folder that does not exist is refused: no category appears and nothing is stored for the
    // layer.
    panel.linkUserFolder (folder.file ("Missing"));
    EXPECT_FALSE (panel.getCategoryIds().contains (SampleCategories::userId));
    EXPECT_TRUE (SettingsFiles::readUserLibrary (layer).isEmpty());

    const auto user = folder.file ("User Kicks");
    addSample (user.getChildFile ("b.wav"));
    addSample (user.getChildFile ("a.wav"));
    // Linking takes effect without reopening the panel: the path is stored, the category is added
    // and picked, and its samples are listed by name, although b.wav was written first.
    panel.linkUserFolder (user);

    EXPECT_EQ (SettingsFiles::readUserLibrary (layer), user.getFullPathName());
    EXPECT_EQ (panel.getCurrentCategoryId(), SampleCategories::userId);
    EXPECT_EQ (categoryList().getSelectedRow(), panel.getCategoryIds().indexOf (SampleCategories::userId));
    EXPECT_EQ (test::fileNames (panel.getSamplePaths()), juce::StringArray ({ "a.wav", "b.wav" }));
    EXPECT_EQ (userButton.getButtonText(), "USER: User Kicks");
    EXPECT_EQ (userButton.getTooltip(),
               "Linked USER folder: " + user.getFullPathName() + "\nClick again to choose a different folder.");
}

TEST_F (SampleBrowserPanelTest, TheBoxIsCentredAndItsControlsSitWhereTheLayoutPutsThem)
{
    struct BoundsCase
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };

    // The 620 x 560 box at (290, 288), less 16 of padding.
    const BoundsCase cases[] = {
        { "titleLabel", { 306, 304, 448, 22 } },        { "playSampleToggle", { 754, 304, 140, 22 } },
        { "genreLabel", { 306, 334, 150, 18 } },        { "sampleBrowserCategoryList", { 306, 354, 150, 418 } },
        { "userLibraryButton", { 306, 776, 150, 22 } }, { "sampleBrowserList", { 466, 334, 428, 464 } },
        { "clearLayerButton", { 388, 806, 190, 26 } },  { "chooseOtherButton", { 586, 806, 190, 26 } },
        { "closeButton", { 784, 806, 110, 26 } },
    };

    // Centred: (1200 - 620) / 2 = 290 and (1136 - 560) / 2 = 288.
    EXPECT_EQ (panel.getBoxBounds(), juce::Rectangle<int> (290, 288, 620, 560));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (child<juce::Component> (c.id).getBounds(), c.bounds);
    }

    EXPECT_EQ (sampleList().getRowHeight(), SampleBrowserPanel::sampleRowHeight);
    EXPECT_EQ (categoryList().getRowHeight(), SampleBrowserPanel::categoryRowHeight);
    EXPECT_TRUE (child<juce::ToggleButton> ("playSampleToggle").getToggleState());

    // A panel too small for the full box shrinks it to leave 30 on every side: 300 - 60 = 240 and
    // 200 - 60 = 140.
    panel.setBounds (0, 0, 300, 200);
    EXPECT_EQ (panel.getBoxBounds(), juce::Rectangle<int> (30, 30, 240, 140));
}

/** A mono sample of n frames whose first `loud` frames are a 220 Hz sine of amplitude 0.8 and
    whose rest is silent. */
juce::AudioBuffer<float> loudThenSilent (int frames, int loud)
{
    juce::AudioBuffer<float> audio (1, frames);
    // A new AudioBuffer holds undefined samples, so the silent part has to be cleared explicitly.
    // The loud count must not exceed the frame count, or the loop would write past the buffer.
    audio.clear();

    for (int i = 0; i < loud; ++i)
        audio.setSample (0, i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / fileRate));

    return audio;
}

TEST_F (SampleBrowserPanelTest, RowsShowTheirMarkerStarAndWaveform)
{
    constexpr int width = 400;
    constexpr int height = SampleBrowserPanel::sampleRowHeight;
    // Half of the frames are loud, so the left half of the drawn waveform is tall and the right
    // half nearly flat.
    test::writeWav (layerFolder (transientLayer).getChildFile ("half.wav"), loudThenSilent (24000, 12000), fileRate);
    panel.openForLayer (transientLayer, "Transient");
    // The first picture needs a filled star and the stop square, which are drawn for a starred row
    // that is being previewed.
    clickStar (0);
    clickRow (0, markerX);

    const auto paintRow = [&] (bool selected)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        panel.paintListBoxItem (0, g, width, height, selected);
        return image;
    };

    // The stop square spans (4, 10) to (24, 30); the star is centred at (387, 20); the waveform's
    // centre line is y = 31; its outline runs through chunks of 8.55 pixels from x = 30 and reaches
    // 6.4 pixels up where loud.
    const auto playing = paintRow (false);
    EXPECT_EQ (playing.getPixelAt (14, 20), Palette::layer[0]);
    EXPECT_EQ (playing.getPixelAt (387, 20), juce::Colour (0xffe0c020));
    EXPECT_EQ (playing.getPixelAt (200, 2), Palette::panel);
    EXPECT_NE (playing.getPixelAt (32, 26), Palette::panel) << "loud first bar";
    EXPECT_EQ (playing.getPixelAt (366, 26), Palette::panel) << "silent last bar";
    EXPECT_NE (playing.getPixelAt (366, 31), Palette::panel) << "a silent bar keeps a sliver";
    const auto loudFill = playing.getPixelAt (60, 28);
    EXPECT_NE (loudFill, Palette::panel);
    // All these columns lie in the loud half, so equal colours along y = 28 show that there are no
    // gaps between neighbouring chunks.
    for (int x = 35; x < 160; ++x)
        EXPECT_EQ (playing.getPixelAt (x, 28), loudFill) << "the loud part is one unbroken shape, at x = " << x;

    // Clicking both again undoes them, so the second picture shows a hollow star and the play
    // triangle.
    clickStar (0);
    clickRow (0, markerX);
    const auto idle = paintRow (true);
    const auto selectedBackground = Palette::panelRaised.brighter (0.15f);
    EXPECT_EQ (idle.getPixelAt (8, 20), Palette::textDim) << "play triangle";
    EXPECT_EQ (idle.getPixelAt (20, 12), selectedBackground) << "outside the triangle";
    EXPECT_EQ (idle.getPixelAt (387, 20), selectedBackground) << "an outlined star is hollow";
    EXPECT_EQ (idle.getPixelAt (200, 2), selectedBackground);

    juce::Image categoryRow (juce::Image::RGB, 150, SampleBrowserPanel::categoryRowHeight, true);
    {
        juce::Graphics g (categoryRow);
        // The category list has a model of its own, so its rows are painted through that and not
        // through the panel.
        categoryList().getModel()->paintListBoxItem (0, g, 150, SampleBrowserPanel::categoryRowHeight, true);
    }
    // The left edge of a selected category is drawn in the colour of the layer the panel was
    // opened for.
    EXPECT_EQ (categoryRow.getPixelAt (1, 13), Palette::layer[transientLayer]);
}

TEST_F (SampleBrowserPanelTest, ThePanelPaintsWholeAtTheDesignSize)
{
    addThreeSamples (punchLayer);
    panel.openForLayer (punchLayer, "Punch");
    clickRow (1, markerX);
    clickStar (2);

    // The image needs an alpha channel and starts out transparent, so the alpha read below is what
    // the panel itself painted.
    juce::Image image (juce::Image::ARGB, designWidth, designHeight, true);
    {
        juce::Graphics g (image);
        // Paints the panel and its child components in one go, without needing a window on the
        // desktop.
        panel.paintEntireComponent (g, false);
    }

    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0x8c) << "dimmed backdrop";
    // The box starts at x = 290 and its content at 306, so x = 295 falls in the padding, where no
    // child covers the background.
    EXPECT_EQ (image.getPixelAt (295, 600), Palette::panelRaised) << "inside the box, left of its content";
}
} // namespace
