/*
 * Checks that notes pushed to the processor's screenNotes queue play like MIDI notes at the start
 * of the next block. A push with velocity 0 is the release. The first three tests go through a
 * whole processor: the sound, the release with the sidechain trigger, and loop on hold. The last
 * one uses a bare queue to check order, capacity and draining.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

TEST (ScreenNotes, AScreenNoteSoundsExactlyLikeAKeyAtTheBlockStart)
{
    test::Rig keyboard;
    keyboard.load (0, test::sine (100.0, 0.3, rate), rate);
    keyboard.noteOn (60, 127, 1, 0);
    const auto expected = keyboard.render (2048);

    test::Rig screen;
    screen.load (0, test::sine (100.0, 0.3, rate), rate);
    ASSERT_TRUE (screen.processor.screenNotes.push (60, 127));
    const auto played = screen.render (2048);

    EXPECT_GT (test::peak (played, 0), 0.1f);
    for (int i = 0; i < 2048; i += 7)
        ASSERT_EQ (played.getSample (0, i), expected.getSample (0, i)) << "sample " << i;
}

TEST (ScreenNotes, ReleaseFadesTheKickAndTheSidechainSeesTheNote)
{
    test::Rig rig;
    rig.load (0, test::sine (100.0, 2.0, rate), rate);
    rig.processor.sidechainTrigger().sidechainEnabled = true;
    rig.processor.screenNotes.push (60, 127);
    // The push takes effect only when a block is rendered, and lastMidiOut is read before further
    // rendering.
    rig.render (64);

    bool triggered = false;
    for (const auto event : rig.lastMidiOut)
        triggered = triggered || event.getMessage().isNoteOn();
    EXPECT_TRUE (triggered);

    rig.renderSeconds (0.1);
    rig.processor.screenNotes.push (60, 0);
    const auto afterRelease = rig.renderSeconds (0.4); // the release fade is 150 ms
    EXPECT_GT (test::peak (afterRelease, 0, 0, 64), 0.1f);
    // The tone lasts 2 s, so exact silence from 0.2 s after the release can come only from the
    // fade.
    EXPECT_EQ (test::peak (afterRelease, 0, (int) (0.2 * rate)), 0.0f);
}

TEST (ScreenNotes, AHeldScreenNoteLoopsOnHold)
{
    test::Rig rig (rate, 64);
    rig.load (0, test::sine (100.0, 0.05, rate), rate);
    rig.processor.loopOnHold().loopOnHold = true;
    // 60 / 150 = 0.4 s per beat. The 0.05 s sample is long over by then, so there is silence
    // before each restart.
    rig.processor.loopOnHold().loopBpm = 150.0f; // a kick every 17640 samples
    rig.processor.screenNotes.push (60, 127);
    const auto out = rig.render (3 * 17640);

    for (const auto restart : { 17640, 2 * 17640 })
    {
        // Integer division rounds down to a multiple of 64: 17640 gives 17600, and 35280 gives
        // 35264.
        const auto blockStart = restart / 64 * 64; // retriggers act at the start of their block
        EXPECT_EQ (test::peak (out, 0, blockStart - 64, 64), 0.0f) << restart;
        EXPECT_GT (test::peak (out, 0, blockStart, 256), 0.05f) << restart;
    }
}

TEST (ScreenNotes, KeepsOrderRefusesWhenFullAndDrainsWithoutAllocating)
{
    ScreenNoteQueue queue;
    int accepted = 0;
    // Number and velocity follow from the index, even for a note-on and odd for a release, so the
    // loop over the drained events can check their order.
    while (queue.push (accepted % 128, accepted % 2 == 0 ? 100 : 0))
        ++accepted;
    EXPECT_EQ (accepted, ScreenNoteQueue::capacity - 1);

    juce::MidiBuffer midi;
    // Reserves the space up front, so that a growing buffer isn't counted as an allocation by
    // drainInto.
    midi.ensureSize (4096);
    {
        ScopedAllocationCounter counter;
        queue.drainInto (midi);
        EXPECT_EQ (counter.allocations(), 0);
    }

    int index = 0;
    for (const auto event : midi)
    {
        const auto message = event.getMessage();
        EXPECT_EQ (event.samplePosition, 0);
        EXPECT_EQ (message.getChannel(), 1);
        EXPECT_EQ (message.getNoteNumber(), index % 128);
        EXPECT_EQ (message.isNoteOn(), index % 2 == 0);
        ++index;
    }
    EXPECT_EQ (index, accepted);

    // The first drain must have emptied the queue: a second adds nothing, and there is room to
    // push again.
    midi.clear();
    queue.drainInto (midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (queue.push (60, 127));
}
} // namespace
