/*
 * Exercises the panel that chooses which sample folders the random function may draw from,
 * separately for each of five layers. Ticks live in one settings file per layer, so the tests
 * write that file, open the panel or click a row, and then compare the file's exact bytes with the
 * panel's check marks. Opening the panel or selecting a layer rebuilds the list from the folders
 * on disk. The settings go to a private home folder that must exist before the panel does.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "library/KickSession.h"
#include "editor/Palette.h"
#include "editor/RandomFoldersPanel.h"
#include "files/LibraryFolder.h"
#include "library/LibraryTestSupport.h"
#include "files/SettingsFiles.h"
#include "support/MessageLoop.h"

namespace
{
constexpr int designWidth = 1200;
constexpr int designHeight = 1136;
// Button clicks are posted as messages, so the loop has to run this long before their effect can
// be checked.
constexpr int clickDeliveryMs = 30;
// Places a simulated click in the middle of its row and sets the height of the painted row image.
constexpr int rowHeight = 24;

/** A random-folders panel over the editor's design area, on a processor linked to a fresh
    library, with a private home folder for the settings files. */
class RandomFoldersPanelTest : public ::testing::Test
{
protected:
    RandomFoldersPanelTest()
    {
        LibraryFolder::createLibraryFolders (library);
        session.setLibraryPath (library.getFullPathName());
        panel.setBounds (0, 0, designWidth, designHeight);
    }

    // Finds a control by its id and throws if it is absent or of another type. An ASSERT cannot be
    // used in a function that returns a value, and GoogleTest reports the exception as a failure
    // of the running test.
    template <typename Type>
    Type& child (const juce::String& id)
    {
        if (auto* found = dynamic_cast<Type*> (panel.findChildWithID (id)))
            return *found;

        throw std::runtime_error ("no child " + id.toStdString() + " of the expected type");
    }

    void makeSubFolders (int layer, std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            ASSERT_TRUE (LibraryFolder::getLayerFolder (library, layer).getChildFile (name).createDirectory());
    }

    // Creates the folder before storing its path, since a user folder that does not exist is not
    // offered. Layer 0 gets "User0", the name one test later uses to delete it.
    void linkUserFolder (int layer)
    {
        const auto user = folder.file ("User" + juce::String (layer));
        ASSERT_TRUE (user.createDirectory());
        SettingsFiles::writeUserLibrary (layer, user.getFullPathName());
    }

    [[nodiscard]] juce::File selectionFile (int layer) const { return SettingsFiles::getRandomFoldersFile (layer); }

    void storeSelection (int layer, const juce::String& text) { test::writeBytes (selectionFile (layer), text); }

    // Collects the ticked names in list order, not in the order of the settings file, which is how
    // the expected values below have to be written.
    [[nodiscard]] juce::StringArray checkedEntries() const
    {
        juce::StringArray names;
        for (int row = 0; row < panel.getEntries().size(); ++row)
            if (panel.isChecked (row))
                names.add (panel.getEntries()[row]);
        return names;
    }

    void clickRow (const juce::String& name)
    {
        const auto row = panel.getEntries().indexOf (name);
        ASSERT_GE (row, 0) << name.toStdString();
        clickRowNumber (row);
    }

    // Accepts rows that do not exist, so tests can click outside the list. For row 2 the click
    // lands at y = 2 * 24 + 12 = 60.
    void clickRowNumber (int row)
    {
        auto& list = child<juce::Component> ("randomFoldersList");
        const juce::Point<float> where (20.0f, (float) (row * rowHeight + rowHeight / 2));
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), where, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &list, &list, now, where, now, 1, false);
        panel.listBoxItemClicked (row, event);
    }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        test::runMessageLoop (clickDeliveryMs);
    }

    test::ScopedHome home; // before the panel, which reads the settings files
    test::TempFolder folder;
    // Initialised from the folder above, so it has to be declared after it.
    juce::File library = folder.file ("Library");
    ThudcraftAudioProcessor processor;
    KickSession session{ processor };
    RandomFoldersPanel panel{ processor, session };
};

TEST_F (RandomFoldersPanelTest, ListsBasicThenEverySubFolderInNaturalOrderThenUserOnlyWhenLinked)
{
    // Unlike the preset categories, a folder whose name starts with a dot is listed here.
    makeSubFolders (0, { "Kick 10", "Kick 2", ".hidden", "alpha" });
    // A loose file and another layer's folder are added to show that neither gets into the list of
    // layer 0.
    ASSERT_TRUE (LibraryFolder::getLayerFolder (library, 0).getChildFile ("loose.wav").create().wasOk());
    makeSubFolders (1, { "Other" });

    panel.open();
    EXPECT_EQ (panel.getEntries(), juce::StringArray ({ "Basic", ".hidden", "alpha", "Kick 2", "Kick 10" }));
    EXPECT_EQ (panel.getNumRows(), 5);

    // Linking changes only the settings, so the panel has to be opened again before "(USER)" can
    // appear.
    linkUserFolder (0);
    panel.open();
    EXPECT_EQ (panel.getEntries(), juce::StringArray ({ "Basic", ".hidden", "alpha", "Kick 2", "Kick 10", "(USER)" }));

    // A user folder that has gone is not offered.
    ASSERT_TRUE (folder.file ("User0").deleteRecursively());
    panel.open();
    EXPECT_EQ (panel.getEntries().size(), 5);
}

TEST_F (RandomFoldersPanelTest, SubFoldersWhoseNamesTheFileCannotHoldAreNotOffered)
{
    // RANDOM reads "Basic" and "(USER)" as the layer and user folders, so such a sub-folder could
    // never be chosen on its own; a name with a line end would make every later write fail.
    makeSubFolders (0, { "Basic", "(USER)", "Two\nLines", "Real" });
    linkUserFolder (0);

    panel.open();
    ASSERT_EQ (panel.getEntries(), juce::StringArray ({ "Basic", "Real", "(USER)" }));

    // With no file stored, Basic starts ticked. The first click adds Real and the second removes
    // Basic, which leaves "Real" alone in the file.
    clickRow ("Real");
    clickRow ("Basic");
    EXPECT_EQ (test::readBytes (selectionFile (0)), "Real");
}

// Content of a settings file and the entries that must then be ticked, in list order.
struct SelectionCase
{
    const char* stored; // file content, nullptr for no file
    juce::StringArray checked;
};

TEST_F (RandomFoldersPanelTest, CheckMarksFollowTheStoredSelectionExactly)
{
    makeSubFolders (0, { "Kick 2", "Kick 10" });
    linkUserFolder (0);

    // No file means the default of Basic, while an empty file means that nothing is chosen. Names
    // must match exactly: another case or a surrounding space ticks nothing. Lines may end in
    // either "\r\n" or "\n", an unknown name such as "Gone" is passed over, and the order in the
    // file does not matter.
    const SelectionCase cases[] = {
        { nullptr, { "Basic" } },
        { "", {} },
        { "Kick 10\r\n(USER)\r\nBasic", { "Basic", "Kick 10", "(USER)" } },
        { "kick 2\r\nbasic\r\n(user)", {} },
        { " Kick 2\r\nKick 2 ", {} },
        { "Gone\n\nKick 2\n", { "Kick 2" } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.stored == nullptr ? "no file" : row.stored);

        // The file is deleted rather than emptied, because these are two different cases.
        if (row.stored == nullptr)
            selectionFile (0).deleteFile();
        else
            storeSelection (0, row.stored);

        panel.open();
        EXPECT_EQ (checkedEntries(), row.checked);
    }
}

TEST_F (RandomFoldersPanelTest, EachClickWritesTheCheckedFoldersInListOrderAtOnce)
{
    makeSubFolders (0, { "Kick 2", "Kick 10" });
    linkUserFolder (0);
    panel.open();

    clickRow ("(USER)");
    // Basic was ticked by default and is written along with the first click. The entries are
    // joined by "\r\n", with no line end after the last.
    EXPECT_EQ (test::readBytes (selectionFile (0)), "Basic\r\n(USER)");

    clickRow ("Kick 10");
    // Clicked last but listed before "(USER)", so it is written between the two existing entries.
    EXPECT_EQ (test::readBytes (selectionFile (0)), "Basic\r\nKick 10\r\n(USER)");

    clickRow ("Basic");
    EXPECT_EQ (test::readBytes (selectionFile (0)), "Kick 10\r\n(USER)");
    EXPECT_EQ (checkedEntries(), juce::StringArray ({ "Kick 10", "(USER)" }));

    // Only the current layer's file is written.
    EXPECT_FALSE (selectionFile (1).exists());
}

TEST_F (RandomFoldersPanelTest, AClickKeepsATickAnotherInstanceMadeMeanwhile)
{
    makeSubFolders (0, { "Kick 2", "Kick 10" });
    panel.open();
    ASSERT_EQ (checkedEntries(), juce::StringArray ({ "Basic" }));

    // Changes the file after the panel has read it, so the panel's own marks are now out of date.
    storeSelection (0, "Basic\r\nKick 2"); // another window of the program ticks "Kick 2"
    clickRow ("Kick 10");

    // The click must start from the file as it is now. Starting from the marks shown would write
    // only Basic and "Kick 10" and lose the other tick.
    EXPECT_EQ (test::readBytes (selectionFile (0)), "Basic\r\nKick 2\r\nKick 10");
    EXPECT_EQ (checkedEntries(), juce::StringArray ({ "Basic", "Kick 2", "Kick 10" }));
}

TEST_F (RandomFoldersPanelTest, UncheckingEveryFolderLeavesAnEmptySelectionThatStaysEmpty)
{
    panel.open();
    ASSERT_EQ (panel.getEntries(), juce::StringArray ({ "Basic" }));

    clickRow ("Basic");

    // The file has to exist although it is empty, since without it the next open would tick Basic
    // again.
    ASSERT_TRUE (selectionFile (0).existsAsFile());
    EXPECT_EQ (test::readBytes (selectionFile (0)), "");
    EXPECT_TRUE (SettingsFiles::readRandomFolders (0).isEmpty());

    panel.open();
    EXPECT_TRUE (checkedEntries().isEmpty());
}

TEST_F (RandomFoldersPanelTest, AStoredFolderThatIsGoneVanishesFromTheFileAtTheNextClick)
{
    makeSubFolders (2, { "Alive", "Doomed" });
    // Basic is stored twice and "Doomed" is about to be deleted, so the next write must drop both
    // the repeat and the missing folder.
    storeSelection (2, "Doomed\r\nAlive\r\nBasic\r\nBasic");
    panel.selectLayer (2);
    ASSERT_TRUE (LibraryFolder::getLayerFolder (library, 2).getChildFile ("Doomed").deleteRecursively());
    panel.open();

    // "Alive" was ticked, so this click unticks it. Of the four stored lines a single "Basic"
    // remains.
    clickRow ("Alive");

    EXPECT_EQ (test::readBytes (selectionFile (2)), "Basic");
}

TEST_F (RandomFoldersPanelTest, ClicksOutsideTheListChangeNothing)
{
    panel.open();

    // The list holds only Basic, so row 1 lies just past its end and row -1 before its start.
    clickRowNumber (1);
    clickRowNumber (-1);

    // A missing file shows that a click that changes nothing also writes nothing.
    EXPECT_FALSE (selectionFile (0).exists());
    EXPECT_EQ (checkedEntries(), juce::StringArray ({ "Basic" }));
}

TEST_F (RandomFoldersPanelTest, WithoutALibraryTheListIsEmptyAndTheTabsStillSwitch)
{
    storeSelection (0, "Basic");
    // The path is set but leads to no folder, a different case from an empty path.
    session.setLibraryPath (folder.file ("Missing").getFullPathName());
    panel.open();

    EXPECT_EQ (panel.getNumRows(), 0);
    // The stored selection must survive a click on the empty list, so it is there again once the
    // library is back.
    clickRowNumber (0);
    EXPECT_EQ (test::readBytes (selectionFile (0)), "Basic");

    click (child<juce::TextButton> ("layerTab4"));
    EXPECT_EQ (panel.getCurrentLayer(), 4);
    EXPECT_EQ (panel.getNumRows(), 0);
}

TEST_F (RandomFoldersPanelTest, TabsNameTheLayersInTheirColoursAndLightOnlyTheCurrentOne)
{
    // Indexed by layer, so the order here is the order of the tabs.
    const char* names[] = { "Transient", "Punch", "Top Kick", "Crunch/Bass", "Sub" };
    makeSubFolders (3, { "Dirt" });

    for (int layer = 0; layer < 5; ++layer)
    {
        SCOPED_TRACE (layer);
        auto& tab = child<juce::TextButton> ("layerTab" + juce::String (layer));
        EXPECT_EQ (tab.getButtonText(), names[layer]);
        EXPECT_EQ (tab.findColour (juce::TextButton::buttonOnColourId), Palette::layer[(size_t) layer]);

        click (tab);
        EXPECT_EQ (panel.getCurrentLayer(), layer);
        // Checks every tab after each click, so an earlier tab that stays lit is caught too.
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ (child<juce::TextButton> ("layerTab" + juce::String (other)).getToggleState(), other == layer) << other;
    }

    // The loop ended on layer 4, so this is a real change of layer and its list must show the
    // folders of layer 3.
    click (child<juce::TextButton> ("layerTab3"));
    EXPECT_EQ (panel.getEntries(), juce::StringArray ({ "Basic", "Dirt" }));
}

TEST_F (RandomFoldersPanelTest, ReopeningShowsTheLayerLastSelectedWithItsListReadAfresh)
{
    EXPECT_EQ (panel.getCurrentLayer(), 0);
    click (child<juce::TextButton> ("layerTab3"));
    click (child<juce::TextButton> ("closeButton"));
    EXPECT_FALSE (panel.isVisible());

    // Made while the panel is hidden, so it can appear only if open() reads the folder again.
    makeSubFolders (3, { "Dirt" });
    // Layers run from 0 to 4. Values on either side are ignored and leave layer 3 selected.
    panel.selectLayer (5);
    panel.selectLayer (-1);
    panel.open();

    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getCurrentLayer(), 3);
    EXPECT_TRUE (child<juce::TextButton> ("layerTab3").getToggleState());
    EXPECT_EQ (panel.getEntries(), juce::StringArray ({ "Basic", "Dirt" }));
}

struct BoundsCase
{
    const char* id;
    juce::Rectangle<int> bounds;
};

TEST_F (RandomFoldersPanelTest, TabsListAndCloseSitInTheCentredBox)
{
    // The box is 420 x 460 centred in 1200 x 1136, its inner area inset by 16: (406, 354, 388, 428),
    // cut into five tab columns of 77 pixels, the last taking 80.
    const BoundsCase cases[] = {
        { "titleLabel", { 406, 354, 388, 22 } },         { "descriptionLabel", { 406, 380, 388, 16 } },
        { "layerTab0", { 408, 406, 73, 26 } },           { "layerTab1", { 485, 406, 73, 26 } },
        { "layerTab3", { 639, 406, 73, 26 } },           { "layerTab4", { 716, 406, 76, 26 } },
        { "randomFoldersList", { 406, 442, 388, 306 } }, { "closeButton", { 684, 756, 110, 26 } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (child<juce::Component> (row.id).getBounds(), row.bounds);
    }

    // Columns under five pixels get no tab at all.
    panel.setBounds (0, 0, 110, 200);
    EXPECT_EQ (child<juce::Component> ("layerTab0").getWidth(), 0);
}

TEST_F (RandomFoldersPanelTest, ARowShowsItsCheckMarkInTheLayerColourOnlyWhenChecked)
{
    makeSubFolders (1, { "Off" });
    // Selecting a layer fills the list even though the panel has not been opened.
    panel.selectLayer (1);
    ASSERT_EQ (checkedEntries(), juce::StringArray ({ "Basic" }));

    // Each row gets a new transparent image, so a sampled colour can only come from painting that
    // row.
    const auto paintRow = [this] (int row)
    {
        juce::Image image (juce::Image::ARGB, 300, rowHeight, true);
        juce::Graphics g (image);
        panel.paintListBoxItem (row, g, 300, rowHeight, false);
        return image;
    };

    const auto checkedRow = paintRow (0);
    EXPECT_EQ (checkedRow.getPixelAt (17, 12), Palette::layer[1]); // inside the filled mark
    // Left of the mark the row must show the plain panel colour, so a row filled entirely with the
    // layer colour fails.
    EXPECT_EQ (checkedRow.getPixelAt (5, 12), Palette::panel);

    const auto uncheckedRow = paintRow (1);
    EXPECT_EQ (uncheckedRow.getPixelAt (17, 12), Palette::panel);

    // The list has two rows. Row 7 must paint without a check mark instead of reading past the
    // entries.
    const auto beyond = paintRow (7);
    EXPECT_EQ (beyond.getPixelAt (17, 12), Palette::panel);
}

TEST_F (RandomFoldersPanelTest, PaintsTheBackdropAndBoxAtAnySize)
{
    makeSubFolders (0, { "A", "B" });
    panel.open();

    // The second size is far smaller than the 420 x 460 box, so the layout has to cope with having
    // no room.
    for (const auto& size : { juce::Point<int> (designWidth, designHeight), juce::Point<int> (40, 40) })
    {
        panel.setBounds (0, 0, size.x, size.y);
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        {
            // The inner scope ends the drawing before the pixels are read.
            juce::Graphics g (image);
            panel.paintEntireComponent (g, false);
        }
        // The corner shows the backdrop alone, so its alpha must be the same at both sizes.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0x8c);
    }
}
} // namespace
