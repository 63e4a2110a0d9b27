#pragma once

#include <optional>

#include "editor/ThudcraftAudioProcessorEditor.h"
#include "files/SettingsFiles.h"

namespace test
{
/** A processor and its session with a linked library (so no folder chooser opens) and its editor, released in the
    order a host uses. Settings live in the test run's own temporary home. The editor opens as
    without a display (the stored scale unchanged) unless a usable area is given, whatever
    display the test run has. */
class EditorRig
{
public:
    explicit EditorRig (float scale = 1.0f, std::optional<juce::Rectangle<int>> usableArea = std::nullopt) : screen (usableArea)
    {
        SettingsFiles::writeUiScale (scale);
        SettingsFiles::markSplashShown();
        library.createDirectory();
        session.setLibraryPath (library.getFullPathName());
        editor.reset (dynamic_cast<ThudcraftAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    }

    ~EditorRig() { close(); }

    /** Deletes the editor as a host does when its window closes. */
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor = nullptr;
        library.deleteRecursively();
    }

    ThudcraftEditorContent& content() { return editor->getContent(); }

    ThudcraftAudioProcessorEditor::ScopedUsableArea screen;
    ThudcraftAudioProcessor processor{ ThudcraftAudioProcessorEditor::factoryFor (session) };
    KickSession session{ processor };
    juce::File library =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("thudcraft-library-" + juce::Uuid().toString());
    std::unique_ptr<ThudcraftAudioProcessorEditor> editor;
};
} // namespace test
