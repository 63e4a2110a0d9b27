#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** The first-run question "where shall the library live?": a folder browser that can make a new
    folder, and that takes a typed path which does not exist yet (the folder is made when chosen).
    JUCE's own chooser can do neither when it selects folders. */
class LibraryFolderChooser final : public juce::Component, private juce::FileBrowserListener
{
public:
    static constexpr const char* title = "Choose library folder (subfolders are created automatically)";

    /** Opens the chooser in a window of its own, showing startFolder with suggestedName typed in
        (a folder that need not exist yet); onDone receives the chosen folder, which then exists,
        or an empty File when the window was closed. */
    static void launch (const juce::File& startFolder, const juce::String& suggestedName,
                        std::function<void (const juce::File&)> onDone);

    LibraryFolderChooser (const juce::File& startFolder, const juce::String& suggestedName);
    ~LibraryFolderChooser() override;

    /** The folder "Choose" would take: the selected or typed one, else the folder shown. */
    [[nodiscard]] juce::File folderToChoose() const;

    /** Whether "Choose" can take folderToChoose(): a folder, or a path whose parent is one. */
    [[nodiscard]] bool canChoose() const;

    /** Makes a folder called name in the folder shown and selects it; false (and a message
        under the browser) when the name is empty or the folder cannot be made. */
    bool makeFolder (const juce::String& name);

    /** Makes the folder to choose if it is missing and reports it; an empty File when it
        cannot be made, with the reason shown. */
    [[nodiscard]] juce::File takeFolder();

    /** Called with the taken folder when "Choose" succeeds. */
    std::function<void (const juce::File&)> onChosen;

    void resized() override;

    juce::FileBrowserComponent browser;
    juce::TextButton newFolderButton{ "New folder..." };
    juce::TextButton cancelButton{ "Cancel" };
    juce::TextButton chooseButton{ "Choose" };
    juce::Label messageLabel;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override { selectionChanged(); }
    void askForFolderName();

    /** Makes a folder (and its missing parents); false, with the reason shown, when it cannot. */
    bool createFolder (const juce::File& folder);
    void showMessage (const juce::String& text);
    void closeWindow (int result);

    juce::Label introLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryFolderChooser)
};
