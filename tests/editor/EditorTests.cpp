#include <gtest/gtest.h>

#include "editor/Palette.h"
#include "editor/ThudcraftAudioProcessorEditor.h"

namespace
{
TEST (Editor, OpensAtTheDesignSizeInTheBackgroundColour)
{
    ThudcraftAudioProcessor processor (&ThudcraftAudioProcessorEditor::create);
    ASSERT_TRUE (processor.hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 1136);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (10, 10), Palette::background);
    EXPECT_EQ (image.getPixelAt (1190, 1130), Palette::background);

    // As a host does: the processor lets go of its editor before the editor is deleted.
    processor.editorBeingDeleted (editor.get());
}

TEST (Editor, AProcessorWithoutAnEditorFactoryMakesNoEditor)
{
    ThudcraftAudioProcessor processor;
    EXPECT_EQ (processor.createEditor(), nullptr);
}
} // namespace
