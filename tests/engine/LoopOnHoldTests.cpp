/*
 * Checks the retriggering of a held key and the marker notes sent for a sidechain. LoopRig feeds
 * MIDI through the whole processor block by block and finds the kick starts from the markers in
 * its output, so its tests rely on the sidechain trigger as well as on the loop. FakePlayHead
 * plays the host, with any mix of tempo, position, bar start and time signature. Two tests drive
 * LoopOnHold and SidechainTrigger directly to pin down velocities and sample positions.
 */
#include <gtest/gtest.h>

#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

/** A host transport that plays from a musical position at a fixed tempo. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    // Fills in just the fields a test has set, so a host that reports a tempo but no position, or
    // no bar start, can be imitated.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (ppq)
            info.setPpqPosition (*ppq);
        if (barStart)
            info.setPpqPositionOfLastBarStart (*barStart);
        if (signature)
            info.setTimeSignature (*signature);
        return info;
    }

    /** Moves the transport on by a block. */
    void advance (int numSamples)
    {
        // Quarters passed are seconds times beats per second: 512 samples at 120 bpm move ppq by
        // 512 / 44100 * 2, about 0.0232.
        if (ppq && bpm)
            *ppq += numSamples / rate * *bpm / 60.0;
    }

    // Advancing moves ppq alone; barStart stays where the test put it, so the grid keeps one
    // origin through a run.
    std::optional<double> bpm, ppq, barStart;
    std::optional<TimeSignature> signature;
};

/** Runs blocks through a processor and records where each retrigger fell, as the sidechain
    trigger reports every kick start at the position of its note-on. */
struct LoopRig : test::Rig
{
    LoopRig() : test::Rig (rate, 512)
    {
        processor.loopOnHold().loopOnHold = true;
        // The trigger marks one note-on per block, the last, so two starts within 512 samples
        // would count as one. The beats tested here are thousands of samples apart.
        processor.sidechainTrigger().sidechainEnabled = true;
    }

    // Positions count from the start of this call, while held keys and the loop's state stay in
    // the processor. A test can therefore press keys in one run and release them in the next.
    std::vector<int64_t> run (int blocks, juce::MidiBuffer firstBlock, FakePlayHead* playHead = nullptr)
    {
        processor.setPlayHead (playHead);
        std::vector<int64_t> starts;
        juce::AudioBuffer<float> block (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.swapWith (firstBlock);

            processor.processBlock (block, midi);

            // By now the buffer holds the processor's output. A marker at sample 232 of block 34
            // gives 34 * 512 + 232 = 17640.
            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                    starts.push_back ((int64_t) b * blockSize + metadata.samplePosition);

            // Moved after the block, so that processBlock sees the position of the block's first
            // sample.
            if (playHead != nullptr)
                playHead->advance (blockSize);
        }

        // The play head is a local of the calling test, declared after the rig and so destroyed
        // before it. The processor must not keep the pointer.
        processor.setPlayHead (nullptr);
        return starts;
    }
};

juce::MidiBuffer keyDown (int note = 60, int velocity = 100, int channel = 1)
{
    juce::MidiBuffer midi;
    // The cast picks the overload that takes a velocity from 0 to 127 instead of the float one
    // from 0 to 1.
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), 0);
    return midi;
}

TEST (LoopOnHold, FreeRunningAtTheLoopTempoWithoutAHost)
{
    LoopRig rig;
    const auto starts = rig.run (120, keyDown());
    // 150 bpm at 44100 Hz: a beat is 17640 samples, counted from the block of the key-down.
    ASSERT_GE (starts.size(), 4u);
    // The 120 blocks are 61440 samples, enough to reach the fourth start at 52920.
    EXPECT_EQ (starts[0], 0);
    EXPECT_EQ (starts[1], 17640);
    EXPECT_EQ (starts[2], 2 * 17640);
    EXPECT_EQ (starts[3], 3 * 17640);
}

TEST (LoopOnHold, HostTempoWithoutPositionSetsThePeriod)
{
    LoopRig rig;
    FakePlayHead host;
    host.bpm = 100.0;
    const auto starts = rig.run (80, keyDown(), &host);
    ASSERT_GE (starts.size(), 2u);
    EXPECT_EQ (starts[1], 26460); // 60 / 100 s
}

TEST (LoopOnHold, FollowsTheHostBeatGrid)
{
    struct Case
    {
        const char* name;
        std::optional<double> barStart;
        double ppq;
        std::optional<juce::AudioPlayHead::TimeSignature> signature;
        int64_t firstRetrigger;
    };

    // At 120 bpm a quarter is 22050 samples. From 8.25 the next quarter point is 9, so 0.75 *
    // 22050 = 16537.5; in 6/8 it is 8.5, so 0.25 * 22050 = 5512.5. The half sample is dropped. On
    // a grid point the key-down is itself the kick, so the retrigger comes a full beat later.
    const Case cases[] = {
        { "4/4, a quarter after the bar", 8.0, 8.25, juce::AudioPlayHead::TimeSignature{ 4, 4 }, 16537 },
        { "6/8 steps in eighths", 8.0, 8.25, juce::AudioPlayHead::TimeSignature{ 6, 8 }, 5512 },
        { "no signature counts quarters", 8.0, 8.25, std::nullopt, 16537 },
        { "on a grid point: the next one", 8.0, 9.0, juce::AudioPlayHead::TimeSignature{ 4, 4 }, 22050 },
        { "no bar start: the grid from zero", std::nullopt, 10.25, juce::AudioPlayHead::TimeSignature{ 4, 4 }, 16537 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopRig rig;
        FakePlayHead host;
        host.bpm = 120.0;
        host.ppq = c.ppq;
        host.barStart = c.barStart;
        host.signature = c.signature;

        const auto starts = rig.run (100, keyDown(), &host);
        ASSERT_GE (starts.size(), 3u);
        EXPECT_EQ (starts[0], 0);
        // The host's position advances in floating point, so a beat may land a sample early.
        EXPECT_NEAR ((double) starts[1], (double) c.firstRetrigger, 1.0);
        const auto beatSamples = 22050.0 * (c.signature && c.signature->denominator == 8 ? 0.5 : 1.0);
        EXPECT_NEAR ((double) starts[2], (double) c.firstRetrigger + beatSamples, 1.0);
    }
}

TEST (LoopOnHold, StopsWhenEveryKeyIsUp)
{
    LoopRig rig;
    juce::MidiBuffer twoKeys;
    twoKeys.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    twoKeys.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100), 0);
    rig.run (1, twoKeys);

    juce::MidiBuffer oneUp;
    oneUp.addEvent (juce::MidiMessage::noteOff (5, 99), 0); // any note-off counts down
    // These 40 blocks are 20480 samples, longer than a beat of 17640, so a loop that outlives the
    // first note-off has to retrigger here.
    auto starts = rig.run (40, oneUp);
    EXPECT_FALSE (starts.empty());
    EXPECT_TRUE (rig.processor.loopOnHold().loopRunning);

    juce::MidiBuffer allUp;
    allUp.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    // More than two beats long, so a loop still running would show up.
    starts = rig.run (80, allUp);
    EXPECT_TRUE (starts.empty());
    EXPECT_FALSE (rig.processor.loopOnHold().loopRunning);
}

TEST (LoopOnHold, SwitchedOffClearsTheHold)
{
    LoopRig rig;
    // The rig's constructor switched the loop on, so it goes off before the key-down and on again
    // afterwards.
    rig.processor.loopOnHold().loopOnHold = false;
    rig.run (1, keyDown());
    rig.processor.loopOnHold().loopOnHold = true;
    EXPECT_TRUE (rig.run (80, {}).empty()); // the key already down does not start a hold
    EXPECT_EQ (rig.processor.loopOnHold().heldNoteCount, 0);
}

TEST (LoopOnHold, RetriggerIsOnChannelOneWithTheHeldVelocity)
{
    struct Case
    {
        float heldVelocity;
        int velocity;
    };

    // The velocity is scaled by 127 and kept at 1 or more: 0.001 gives 0.127, and a note-on with
    // velocity 0 would be read as a note-off. 2.5 comes out as 2.
    for (const auto c : { Case{ 64.0f / 127.0f, 64 }, Case{ 0.001f, 1 }, Case{ 1.0f, 127 }, Case{ 2.5f / 127.0f, 2 } })
    {
        SCOPED_TRACE (c.heldVelocity);
        LoopOnHold loop;
        loop.loopOnHold = true;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (9, 40, (juce::uint8) 77), 0);
        loop.loopPass (midi, 512, rate, nullptr);
        // Set between two passes: the first starts the hold from the note-on, and the second sends
        // the retrigger from these values. The note number 40 is kept, but channel 9 is not.
        loop.heldVelocity = c.heldVelocity;
        loop.samplesToNextTrigger = 10;

        juce::MidiBuffer next;
        loop.loopPass (next, 512, rate, nullptr);
        ASSERT_EQ (next.getNumEvents(), 1);
        const auto retrigger = (*next.begin()).getMessage();
        EXPECT_EQ (retrigger.getChannel(), 1);
        EXPECT_EQ (retrigger.getNoteNumber(), 40);
        EXPECT_EQ (retrigger.getVelocity(), c.velocity);
        EXPECT_EQ ((*next.begin()).samplePosition, 10);
    }
}

TEST (SidechainTrigger, MarksTheLastNoteOnForOneSample)
{
    struct Case
    {
        int position, onAt, offAt;
    };

    // Positions are limited to the block, 0 to 511, and the note-off follows one sample later if
    // there is room. At 511 there is none, so both events share that sample.
    for (const auto c : { Case{ 100, 100, 101 }, Case{ 511, 511, 511 }, Case{ 900, 511, 511 }, Case{ -4, 0, 1 } })
    {
        SCOPED_TRACE (c.position);
        SidechainTrigger trigger;
        trigger.sidechainEnabled = true;
        trigger.sidechainNote = 36;
        juce::MidiBuffer midi;
        trigger.sidechainPass (midi, 512, true, c.position);

        // Asserted first, because the iterator below is dereferenced twice.
        ASSERT_EQ (midi.getNumEvents(), 2);
        auto it = midi.begin();
        const auto on = *it;
        const auto off = *++it;
        // 0x9F is a note-on on channel 16, and 0x8F is the matching note-off.
        EXPECT_EQ (on.getMessage().getRawData()[0], 0x9F);
        EXPECT_EQ (on.getMessage().getRawData()[1], 36);
        EXPECT_EQ (on.getMessage().getRawData()[2], 127);
        EXPECT_EQ (on.samplePosition, c.onAt);
        EXPECT_EQ (off.getMessage().getRawData()[0], 0x8F);
        EXPECT_EQ (off.samplePosition, c.offAt);
    }

    // Left at its defaults the trigger is disabled, and it adds nothing.
    SidechainTrigger off;
    juce::MidiBuffer midi;
    off.sidechainPass (midi, 512, true, 10);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (SidechainTrigger, FollowsTheProcessorsNoteOns)
{
    test::Rig rig (rate, 512);
    rig.processor.sidechainTrigger().sidechainEnabled = true;
    rig.processor.sidechainTrigger().sidechainChannel = 3;
    rig.processor.sidechainTrigger().sidechainNote = 200; // limited to 127
    rig.noteOn (60, 100, 10, 40);
    rig.noteOn (62, 100, 10, 300);
    rig.render (512);

    // Two events, the marker's on and off, show that the incoming notes are not passed through and
    // that just the later one, at 300, is marked.
    ASSERT_EQ (rig.lastMidiOut.getNumEvents(), 2);
    const auto on = *rig.lastMidiOut.begin();
    EXPECT_EQ (on.samplePosition, 300);
    EXPECT_EQ (on.getMessage().getChannel(), 3);
    EXPECT_EQ (on.getMessage().getNoteNumber(), 127);

    // A block without notes sends nothing, so the marker is not repeated.
    rig.render (512);
    EXPECT_TRUE (rig.lastMidiOut.isEmpty());
}
} // namespace
