/*
 * Exercises the handle that turns the current kick into a WAV file and gives that file to a drag.
 * One path renders directly and returns the file; the other starts on mouse down, works in the
 * background while the message loop runs, and hands the file over on a later mouse move. The
 * dragOut and showProblem callbacks are replaced by the tests, so results are collected in local
 * variables instead of starting a real drag or opening a message.
 */
#include <gtest/gtest.h>

#include "library/KickSession.h"
#include "EditorRig.h"
#include "editor/KickDragHandle.h"
#include "support/MessageGaps.h"
#include "support/TestAudio.h"

/** Dragging the kick out: the file handed to the drop target holds the kick at the note played
    last, named after the preset and the note, in the library's "Bounces" folder. */
namespace
{
constexpr double rate = 44100.0;
// An upper limit for waiting, not an expected duration: the loop stops as soon as its condition
// holds.
constexpr int renderTimeoutMs = 10000;
constexpr double longestStallMs = 100.0; // the window never stops answering for longer

// The last argument marks the event as dragged when the position differs from the press, so
// passing the same point twice makes a plain press.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), downAt,
                             juce::Time::getCurrentTime(), 1, position != downAt);
}

TEST (KickDragHandle, RendersTheKickAtTheNotePlayedLastIntoTheLibrary)
{
    test::EditorRig rig;
    auto& handle = rig.content().getDragHandle();
    test::TempFolder folder;
    const auto sample = test::writeWav (folder.file ("boom.wav"), test::sine (60.0, 0.3, rate, 0.5f, 2), rate);
    ASSERT_TRUE (rig.processor.layer (4).loadSample (sample, rig.processor.getFormatManager()));
    rig.session.setPresetPath (rig.library.getChildFile ("Presets/Tight Punch.tcpreset").getFullPathName());

    struct Case
    {
        int notePlayed;
        const char* name;
    };
    // The order matters: -1 sends no note, so it must run before any note has been played and
    // shows the fallback to C3. Note 60 is C3, so 64, four semitones up, is E3.
    const Case cases[] = { { -1, "Tight Punch C3.wav" }, { 64, "Tight Punch E3.wav" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.notePlayed >= 0)
            rig.processor.getAheadRenderer().notePlayed (c.notePlayed);

        const auto file = handle.renderForDrag();
        EXPECT_EQ (file, rig.library.getChildFile (KickDragHandle::bouncesFolderName).getChildFile (c.name));
        const auto audio = test::readAudioFile (file);
        EXPECT_EQ (audio.bits, 24u);
        EXPECT_EQ (audio.rate, rate);
        EXPECT_EQ (audio.samples.getNumChannels(), 2);
        // A file with the right format could still be silent, so some real level is required.
        EXPECT_GT (audio.samples.getMagnitude (0, audio.samples.getNumSamples()), 0.05f);
    }
}

TEST (KickDragHandle, WithoutALibraryTheFileGoesToTheTemporaryFolder)
{
    test::EditorRig rig;
    // An empty path takes away the library the rig starts with. No preset is set either, so the
    // name falls back to "Thudcraft Kick".
    rig.session.setLibraryPath ({});
    const auto file = rig.content().getDragHandle().bounceFile();
    EXPECT_EQ (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (file.getFileName(), "Thudcraft Kick C3.wav");
}

TEST (KickDragHandle, APressRendersInTheBackgroundAndTheDragHandsOverTheSameFile)
{
    test::EditorRig rig;
    auto& handle = rig.content().getDragHandle();
    test::TempFolder folder;
    const auto sample = test::writeWav (folder.file ("boom.wav"), test::sine (60.0, 0.3, rate, 0.5f, 2), rate);
    ASSERT_TRUE (rig.processor.layer (4).loadSample (sample, rig.processor.getFormatManager()));
    // This direct render is the reference for the background one. It is moved away because both
    // use the same target path; left there, the old file could pass for the new one.
    const auto onMessageThread = handle.renderForDrag();
    ASSERT_TRUE (onMessageThread.moveFileTo (folder.file ("message-thread.wav")));

    juce::Array<juce::File> dragged;
    // Replacing the callback keeps the system's own drag from starting and records which file
    // would have been handed over.
    handle.dragOut = [&] (const juce::File& file) { dragged.add (file); };
    const juce::Point<float> down (5.0f, 5.0f), moved (5.0f, 25.0f);

    handle.mouseDown (mouseAt (handle, down, down));
    EXPECT_TRUE (handle.isRendering());
    handle.mouseDrag (mouseAt (handle, moved, down)); // the file is not ready yet
    EXPECT_TRUE (dragged.isEmpty());

    const auto run = test::runMessageLoopUntil ([&] { return !handle.isRendering(); }, renderTimeoutMs);
    ASSERT_TRUE (run.finished);
    // Finishing is not enough: a render that blocked the message thread would show up as a long
    // gap between messages.
    EXPECT_LT (run.longestGapMs, longestStallMs);

    // The move made during the render is not remembered, so a new one is needed to start the drag
    // once the file is ready. The position shifts by a pixel each time, as real moves do.
    handle.mouseDrag (mouseAt (handle, moved + juce::Point<float> (1.0f, 0.0f), down));
    handle.mouseDrag (mouseAt (handle, moved + juce::Point<float> (2.0f, 0.0f), down)); // one drag per press
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_EQ (dragged[0], handle.bounceFile());
    // Compares the bytes, so both ways of rendering must give exactly the same audio and header.
    EXPECT_TRUE (dragged[0].hasIdenticalContentTo (folder.file ("message-thread.wav")));
    handle.mouseUp (mouseAt (handle, moved, down));
}

TEST (KickDragHandle, ARenderThatCannotBeWrittenIsToldAndNothingIsDragged)
{
    test::EditorRig rig;
    auto& handle = rig.content().getDragHandle();
    // A plain file where the bounces folder should be: nothing can be written there, even as root.
    ASSERT_TRUE (rig.library.getChildFile (KickDragHandle::bouncesFolderName).create().wasOk());

    juce::StringArray problems;
    int drags = 0;
    handle.showProblem = [&] (const juce::String& message) { problems.add (message); };
    handle.dragOut = [&] (const juce::File&) { ++drags; };
    const juce::Point<float> down (5.0f, 5.0f), moved (5.0f, 25.0f);

    handle.mouseDown (mouseAt (handle, down, down));
    // The failure is reported from the background work through the message loop, so the test waits
    // for the message and not for a fixed time.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !problems.isEmpty(); }, renderTimeoutMs).finished);
    // Moving after the failure must not hand over a file that was never written.
    handle.mouseDrag (mouseAt (handle, moved, down));

    EXPECT_EQ (problems, juce::StringArray ("The kick could not be written to " + handle.bounceFile().getFullPathName()
                                            + ": the disk may be full or the folder read-only."));
    EXPECT_EQ (drags, 0);
}
} // namespace
