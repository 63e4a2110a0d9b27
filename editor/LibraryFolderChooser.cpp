/*
 * Lets the user pick or make a folder in a modal dialog and reports the outcome to a callback.
 * launch() puts the chooser in a window; the choose button runs takeFolder(), which creates the
 * folder if needed, then passes it to onChosen and closes the window. The callback runs once the
 * modal state ends, however that came about. Problems are shown in messageLabel, and the dialog
 * stays open for another try.
 */
#include "LibraryFolderChooser.h"

#include <memory>

#include "Palette.h"

namespace
{
constexpr int chooserWidth = 640;
constexpr int chooserHeight = 500;
constexpr int buttonHeight = 26;
constexpr int margin = 16;

// The browser lists and selects folders only.
constexpr int browserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                             | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;
} // namespace

// onDone also runs when the dialog is cancelled, and then receives an empty File.
void LibraryFolderChooser::launch (const juce::File& startFolder, const juce::String& suggestedName,
                                   std::function<void (const juce::File&)> onDone)
{
    // Shared by onChosen and the modal callback, so the result does not depend on the chooser,
    // which the window owns and may already have deleted.
    auto chosen = std::make_shared<juce::File>();
    auto chooser = std::make_unique<LibraryFolderChooser> (startFolder, suggestedName);
    chooser->onChosen = [chosen] (const juce::File& folder) { *chosen = folder; };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = Palette::panel;
    options.content.setOwned (chooser.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;

    auto* window = options.launchAsync();
    // Attached after launchAsync() because the manager looks for the window among components that
    // are already modal. The result code is ignored; the stored folder alone tells a choice from a
    // cancel.
    juce::ModalComponentManager::getInstance()->attachCallback (
        window, juce::ModalCallbackFunction::create ([chosen, onDone = std::move (onDone)] (int) { onDone (*chosen); }));
}

// A start folder that does not exist, or is a file, is replaced by the user's home directory.
LibraryFolderChooser::LibraryFolderChooser (const juce::File& startFolder, const juce::String& suggestedName) :
    browser (browserFlags,
             startFolder.isDirectory() ? startFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory), nullptr,
             nullptr)
{
    browser.setFileName (suggestedName);
    introLabel.setText ("Thudcraft keeps its samples and presets in this folder. An empty folder receives the starter kit.",
                        juce::dontSendNotification);
    introLabel.setColour (juce::Label::textColourId, Palette::text);
    addAndMakeVisible (introLabel);

    browser.addListener (this);
    addAndMakeVisible (browser);

    messageLabel.setColour (juce::Label::textColourId, Palette::failure);
    addAndMakeVisible (messageLabel);

    newFolderButton.onClick = [this] { askForFolderName(); };
    cancelButton.onClick = [this] { closeWindow (0); };
    chooseButton.onClick = [this]
    {
        const auto folder = takeFolder();
        // takeFolder() has already shown the reason, so the window just stays open.
        if (folder == juce::File())
            return;
        // Must run before closeWindow(), as ending the modal state leads to the callback that
        // reads the chosen folder.
        if (onChosen)
            onChosen (folder);
        closeWindow (1);
    };
    for (auto* button : { &newFolderButton, &cancelButton, &chooseButton })
        addAndMakeVisible (button);

    setSize (chooserWidth, chooserHeight);
    // Sets the choose button for the starting selection, without waiting for the browser to report
    // a change.
    selectionChanged();
}

LibraryFolderChooser::~LibraryFolderChooser()
{
    browser.removeListener (this);
}

juce::File LibraryFolderChooser::folderToChoose() const
{
    return browser.getSelectedFile (0);
}

bool LibraryFolderChooser::canChoose() const
{
    const auto folder = folderToChoose();
    // A new folder is accepted only one level below an existing one: with "/music" present,
    // "/music/kits" will do but "/music/a/kits" will not while "a" is absent. An existing ordinary
    // file is refused.
    return folder.isDirectory() || (!folder.exists() && folder.getParentDirectory().isDirectory());
}

bool LibraryFolderChooser::makeFolder (const juce::String& name)
{
    // Separators are among the characters removed, so "a/b" becomes "ab" and the folder is always
    // made directly in the one being browsed.
    const auto legalName = juce::File::createLegalFileName (name.trim());
    if (legalName.isEmpty())
    {
        showMessage ("A folder needs a name.");
        return false;
    }

    const auto folder = browser.getRoot().getChildFile (legalName);
    // createDirectory() also succeeds for a folder that is already there, so entering an existing
    // name simply selects it.
    if (!createFolder (folder))
        return false;

    // The list is re-read to show the new folder, and its name is then entered as the selection,
    // which selectionChanged() needs for setting the choose button.
    browser.refresh();
    browser.setFileName (folder.getFileName());
    showMessage ({});
    selectionChanged();
    return true;
}

juce::File LibraryFolderChooser::takeFolder()
{
    // Checked again although the button follows canChoose(), because the disk may have changed
    // since the last selection event.
    if (!canChoose())
    {
        showMessage ("Choose a folder, or type the path of a new one.");
        return {};
    }

    const auto folder = folderToChoose();
    return createFolder (folder) ? folder : juce::File();
}

bool LibraryFolderChooser::createFolder (const juce::File& folder)
{
    const auto made = folder.createDirectory();
    if (made.failed())
        showMessage ("Could not make " + folder.getFullPathName() + ": " + made.getErrorMessage());
    return made.wasOk();
}

void LibraryFolderChooser::resized()
{
    auto area = getLocalBounds().reduced (margin / 2);
    introLabel.setBounds (area.removeFromTop (30));

    // The strip is 26 + 20 = 46 high, and taking 10 off above and below leaves exactly the button
    // height.
    auto buttons = area.removeFromBottom (buttonHeight + 20).reduced (margin / 2, 10);
    for (auto* button : { &chooseButton, &cancelButton })
    {
        // The width has to be fitted before getWidth() is read for the bounds. Cutting from the
        // right puts the choose button outermost.
        button->changeWidthToFitText (buttonHeight);
        button->setBounds (buttons.removeFromRight (button->getWidth() + margin));
        buttons.removeFromRight (margin);
    }
    newFolderButton.changeWidthToFitText (buttonHeight);
    newFolderButton.setBounds (buttons.removeFromLeft (newFolderButton.getWidth()));
    messageLabel.setBounds (buttons.withTrimmedLeft (margin));

    browser.setBounds (area);
}

void LibraryFolderChooser::selectionChanged()
{
    chooseButton.setEnabled (canChoose());
}

void LibraryFolderChooser::askForFolderName()
{
    auto* window = new juce::AlertWindow ("New folder", "Name of the new folder in " + browser.getRoot().getFullPathName(),
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", {});
    window->addButton ("Make folder", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Either component may be gone by the time the prompt is answered; a safe pointer then reads
    // as null and the answer is dropped.
    juce::Component::SafePointer<LibraryFolderChooser> safeThis (this);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, safeWindow] (int result)
                                 {
                                     if (result != 0 && safeThis != nullptr && safeWindow != nullptr)
                                         safeThis->makeFolder (safeWindow->getTextEditorContents ("name"));
                                 }),
                             true);
    // The name can be typed at once.
    if (auto* nameEditor = window->getTextEditor ("name"))
        nameEditor->grabKeyboardFocus();
}

void LibraryFolderChooser::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
}

void LibraryFolderChooser::closeWindow (int result)
{
    // Does nothing when the chooser is not inside a dialog window.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}
