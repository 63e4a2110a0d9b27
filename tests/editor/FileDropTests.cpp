/*
 * Calls the editor content's file-drop handlers directly with files written to a temporary folder,
 * then checks what reaches the processor and the button texts. One test drops audio on a layer row
 * and outside the rows, the other drops a preset. Both pass full paths and a point in the
 * content's own coordinates.
 */
#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include "EditorRig.h"
#include "editor/LayerRow.h"
#include "state/StateDocument.h"
#include "support/TestAudio.h"

/** Files dropped from a file manager: audio onto a layer row, a preset anywhere. */
namespace
{
constexpr double rate = 44100.0;

juce::String loadButtonText (ThudcraftEditorContent& content, int row)
{
    return dynamic_cast<juce::Button&> (*content.getLayerRow (row).findChildWithID ("loadButton")).getButtonText();
}

TEST (FileDrop, AudioLoadsIntoTheRowItLandsOnAndAFailureSaysWhy)
{
    test::EditorRig rig;
    auto& c = rig.content();
    test::TempFolder folder;
    const auto kick = test::writeWav (folder.file ("boom.wav"), test::sine (60.0, 0.3, rate, 0.5f, 2), rate);
    const auto text = folder.file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("no sound here"));

    EXPECT_TRUE (c.isInterestedInFileDrag ({ kick.getFullPathName() }));
    EXPECT_TRUE (c.isInterestedInFileDrag ({ folder.file ("Kick.tcpreset").getFullPathName() }));
    EXPECT_FALSE (c.isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_FALSE (c.isInterestedInFileDrag ({}));

    // The point comes from the layout, so the drop still hits row 2 if the rows move or change
    // size.
    const auto row2 = c.getLayerRowBounds (2).getCentre();
    c.filesDropped ({ kick.getFullPathName() }, row2.x, row2.y);
    EXPECT_EQ (rig.processor.layer (2).getFile(), kick.getFullPathName());
    for (const auto other : { 0, 1, 3, 4 })
        EXPECT_TRUE (rig.processor.layer (other).getSample().isEmpty()) << "row " << other;

    // A file with an audio name but no audio in it: the row says why and keeps its sample.
    const auto fake = folder.file ("fake.wav");
    ASSERT_TRUE (fake.replaceWithText ("RIFF but not really"));
    c.filesDropped ({ fake.getFullPathName() }, row2.x, row2.y);
    EXPECT_EQ (rig.processor.layer (2).getFile(), kick.getFullPathName());
    EXPECT_EQ (loadButtonText (c, 2), "Load failed: unreadable audio");

    // Outside the rows (the top bar), audio changes nothing.
    c.filesDropped ({ kick.getFullPathName() }, 600, 30);
    // Layer 0 was empty after the first drop too, so a stray drop that fell back to the first row
    // would show here.
    EXPECT_TRUE (rig.processor.layer (0).getSample().isEmpty());
}

TEST (FileDrop, APresetLoadsWhereverItLands)
{
    test::EditorRig rig;
    auto& c = rig.content();
    test::TempFolder folder;
    const auto preset = folder.file ("Dropped Kick.tcpreset");
    {
        // The inner scope ends the source processor before the drop, so the -7 dB checked below
        // has to come through the preset file.
        ThudcraftAudioProcessor other;
        other.layer (4).params.gainDb = -7.0f;
        ASSERT_TRUE (StateDocument::writePresetFile (preset, other.kick(), {}, test::withoutKnobs));
    }

    // The same point at which dropped audio changed nothing.
    c.filesDropped ({ preset.getFullPathName() }, 600, 30);
    EXPECT_EQ (rig.processor.layer (4).params.gainDb.get(), -7.0f);
    EXPECT_EQ (c.presetNameButton.getButtonText(), "Dropped Kick");
}
} // namespace
