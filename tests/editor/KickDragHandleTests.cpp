#include <gtest/gtest.h>

#include "library/KickSession.h"
#include "EditorRig.h"
#include "editor/KickDragHandle.h"
#include "support/TestAudio.h"

/** Dragging the kick out: the file handed to the drop target holds the kick at the note played
    last, named after the preset and the note, in the library's "Bounces" folder. */
namespace
{
constexpr double rate = 44100.0;

TEST (KickDragHandle, RendersTheKickAtTheNotePlayedLastIntoTheLibrary)
{
    test::EditorRig rig;
    auto& handle = rig.content().getDragHandle();
    test::TempFolder folder;
    const auto sample = test::writeWav (folder.file ("boom.wav"), test::sine (60.0, 0.3, rate, 0.5f, 2), rate);
    ASSERT_TRUE (rig.processor.layer (4).loadSample (sample, rig.processor.formatManager));
    rig.session.setPresetPath (rig.library.getChildFile ("Presets/Tight Punch.tcpreset").getFullPathName());

    struct Case
    {
        int notePlayed;
        const char* name;
    };
    const Case cases[] = { { -1, "Tight Punch C3.wav" }, { 64, "Tight Punch E3.wav" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.notePlayed >= 0)
            rig.processor.aheadRenderer.notePlayed (c.notePlayed);

        const auto file = handle.renderForDrag();
        EXPECT_EQ (file, rig.library.getChildFile (KickDragHandle::bouncesFolderName).getChildFile (c.name));
        const auto audio = test::readAudioFile (file);
        EXPECT_EQ (audio.bits, 24u);
        EXPECT_EQ (audio.rate, rate);
        EXPECT_EQ (audio.samples.getNumChannels(), 2);
        EXPECT_GT (audio.samples.getMagnitude (0, audio.samples.getNumSamples()), 0.05f);
    }
}

TEST (KickDragHandle, WithoutALibraryTheFileGoesToTheTemporaryFolder)
{
    test::EditorRig rig;
    rig.session.setLibraryPath ({});
    const auto file = rig.content().getDragHandle().bounceFile();
    EXPECT_EQ (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (file.getFileName(), "Thudcraft Kick C3.wav");
}
} // namespace
