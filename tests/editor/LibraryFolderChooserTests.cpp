/*
 * Exercises the dialog in which a user picks or creates the library folder. A temporary home
 * folder holds one folder and one text file; tests type names or call the buttons' handlers and
 * then compare the folder on offer, the button state, the disk and the folder passed to onChosen.
 * Looking at a suggestion must leave the disk untouched until it is chosen.
 */
#include <gtest/gtest.h>

#include "editor/LibraryFolderChooser.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

namespace
{
class LibraryFolderChooserTest : public ::testing::Test
{
protected:
    LibraryFolderChooserTest()
    {
        home.file ("Existing").createDirectory();
        home.file ("notes.txt").replaceWithText ("not a folder");
        chooser.onChosen = [this] (const juce::File& folder) { chosen = folder; };
    }

    void type (const juce::String& text)
    {
        // The message loop runs so that updates posted by the text change have arrived before the
        // test looks.
        chooser.browser.setFileName (text);
        test::runMessageLoop (20);
    }

    test::TempFolder home;
    LibraryFolderChooser chooser{ home.file ({}), "Thudcraft Library" };
    juce::File chosen;
};

TEST_F (LibraryFolderChooserTest, TheSuggestedFolderIsMadeOnlyWhenChosen)
{
    const auto suggested = home.file ("Thudcraft Library");
    EXPECT_EQ (chooser.folderToChoose(), suggested);
    EXPECT_FALSE (suggested.exists());
    EXPECT_TRUE (chooser.chooseButton.isEnabled()) << "a folder that does not exist yet can be chosen";

    // Calling the handler directly acts at once, so no message loop is needed.
    chooser.chooseButton.onClick();
    EXPECT_TRUE (suggested.isDirectory());
    EXPECT_EQ (chosen, suggested);
}

TEST_F (LibraryFolderChooserTest, TypedPathsThatCanBecomeTheLibrary)
{
    struct Case
    {
        const char* typed;
        bool choosable;
    };
    const Case cases[] = {
        { "Existing", true },              // a folder
        { "New Kicks", true },             // a new folder in a folder that exists
        { "Missing/Deeper/Kicks", false }, // its parent does not exist
        { "notes.txt", false },            // a file
    };

    for (const auto& c : cases)
    {
        type (c.typed);
        EXPECT_EQ (chooser.canChoose(), c.choosable) << c.typed;
        EXPECT_EQ (chooser.chooseButton.isEnabled(), c.choosable) << c.typed;
    }

    // This relies on notes.txt, the last case, still being typed in, so the order of the table
    // matters.
    EXPECT_EQ (chooser.takeFolder(), juce::File()) << "the file cannot become the library";
    EXPECT_TRUE (chooser.messageLabel.getText().isNotEmpty()) << "and the chooser says why";
    EXPECT_TRUE (home.file ("notes.txt").existsAsFile());
}

TEST_F (LibraryFolderChooserTest, ANewFolderIsMadeInTheFolderShownAndSelected)
{
    EXPECT_TRUE (chooser.newFolderButton.isVisible());
    // The blanks around the name are trimmed, so the folder on disk is My Kicks.
    ASSERT_TRUE (chooser.makeFolder ("  My Kicks "));

    const auto made = home.file ("My Kicks");
    EXPECT_TRUE (made.isDirectory());
    EXPECT_EQ (chooser.folderToChoose(), made);

    chooser.chooseButton.onClick();
    EXPECT_EQ (chosen, made);
}

TEST_F (LibraryFolderChooserTest, AFolderWithoutANameIsRefusedInWords)
{
    EXPECT_FALSE (chooser.makeFolder ("   "));
    EXPECT_TRUE (chooser.messageLabel.getText().isNotEmpty());
    // The one folder is Existing from the fixture, so the refused name created nothing.
    EXPECT_EQ (home.file ({}).getNumberOfChildFiles (juce::File::findDirectories), 1);
}
} // namespace
