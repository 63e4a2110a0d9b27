#include <gtest/gtest.h>

#include <vector>

#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

TEST (MasterSection, ControllersSetTheKnobsOnAnyChannel)
{
    struct Case
    {
        int controller, value;
        RelaxedAtomic<float> MasterParams::*knob;
        float expected;
    };

    const Case cases[] = {
        { 7, 0, &MasterParams::volumeDb, -30.0f },          { 7, 64, &MasterParams::volumeDb, -9.8425f },
        { 7, 127, &MasterParams::volumeDb, 10.0f },         { 20, 0, &MasterParams::pitchSemi, -24.0f },
        { 21, 127, &MasterParams::fineCents, 100.0f },      { 10, 0, &MasterParams::pan, -1.0f },
        { 22, 64, &MasterParams::pogoAmount, 0.0015748f },  { 23, 64, &MasterParams::stretchRatio, 1.2559f },
        { 24, 127, &MasterParams::stretchSplitMs, 800.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "CC " << c.controller << " = " << c.value);
        test::Rig rig;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (11, c.controller, c.value), 17);
        midi.addEvent (juce::MidiMessage::controllerEvent (11, 1, 99), 18); // not a master knob
        juce::AudioBuffer<float> block (2, 64);
        rig.processor.processBlock (block, midi);
        EXPECT_NEAR ((rig.processor.masterParams().*c.knob).get(), c.expected, 1.0e-4f);
    }
}

TEST (MasterSection, PogoFromAControllerReachesTheLayers)
{
    test::Rig rig;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 64), 0);
    juce::AudioBuffer<float> block (2, 64);
    rig.processor.processBlock (block, midi);
    EXPECT_GT (rig.layer (2).pogo, 0.000001f); // small, but above the warp's threshold
}

TEST (MasterSection, EachNoteOnSetsTheVelocityFromItsOwnSample)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.layer (0).params.envelope.attackMs = 0.0f;
    rig.noteOn (60, 100);
    rig.noteOn (60, 50, 1, 30);
    const auto out = rig.renderSeconds (0.3);

    EXPECT_NEAR (out.getSample (0, 29), 0.5f * 100.0f / 127.0f, 1.0e-6f);
    // The first kick fades out over the interrupt fade; after it only the second sounds.
    EXPECT_NEAR (out.getSample (0, 30 + (int) (0.16 * rate)), 0.5f * 50.0f / 127.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (rig.processor.getMasterSection().velocityGain, 50.0f / 127.0f);
}

TEST (MasterSection, PanAndOutputVolume)
{
    struct Case
    {
        float pan, volumeDb, left, right;
    };

    for (const auto c : { Case{ 0.00005f, 0.0f, 0.5f, 0.5f }, Case{ 0.5f, 0.0f, 0.25f, 0.5f }, Case{ -1.0f, 0.0f, 0.5f, 0.0f },
                          Case{ 0.0f, -6.0f, 0.250594f, 0.250594f }, Case{ 0.0f, -100.0f, 0.0f, 0.0f } })
    {
        SCOPED_TRACE (::testing::Message() << "pan " << c.pan << ", volume " << c.volumeDb);
        test::Rig rig;
        rig.load (0, test::constant (0.5f, 1.0, rate), rate);
        rig.processor.masterParams().pan = c.pan;
        rig.processor.masterParams().volumeDb = c.volumeDb;
        rig.noteOn();
        const auto out = rig.renderSeconds (0.1);
        EXPECT_NEAR (out.getSample (0, 3000), c.left, 1.0e-5f);
        EXPECT_NEAR (out.getSample (1, 3000), c.right, 1.0e-5f);
        const auto lastBlock = rig.processor.getMasterSection().lastBlockPeaks();
        EXPECT_NEAR (lastBlock.left, c.left, 1.0e-5f);
        EXPECT_NEAR (lastBlock.right, c.right, 1.0e-5f);
        const auto meter = rig.processor.getMasterSection().takeMeterPeaks();
        EXPECT_NEAR (meter.left, c.left, 1.0e-5f);
        EXPECT_NEAR (meter.right, c.right, 1.0e-5f);
    }
}

TEST (MasterSection, MonoOutputProcessesAndMetersChannelZero)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.processor.masterParams().pan = 0.5f;
    juce::AudioBuffer<float> mono (1, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);

    for (int b = 0; b < 10; ++b)
    {
        rig.processor.processBlock (mono, midi);
        midi.clear();
    }

    EXPECT_NEAR (mono.getSample (0, 63), 0.25f, 1.0e-5f);
    const auto lastBlock = rig.processor.getMasterSection().lastBlockPeaks();
    EXPECT_NEAR (lastBlock.left, 0.25f, 1.0e-5f);
    EXPECT_EQ (lastBlock.right, lastBlock.left);
    const auto meter = rig.processor.getMasterSection().takeMeterPeaks();
    EXPECT_NEAR (meter.left, 0.25f, 1.0e-5f);
    EXPECT_EQ (meter.right, meter.left);
}

/** A stereo block of silence with one sample per channel at the given values. */
juce::AudioBuffer<float> blockWithPeaks (float left, float right, int numSamples = 64)
{
    juce::AudioBuffer<float> block (2, numSamples);
    block.clear();
    block.setSample (0, numSamples / 3, left);
    block.setSample (1, numSamples - 1, right);
    return block;
}

TEST (MasterSection, TheMeterTakesTheHighestPeakSinceItsLastTakeAndOthersReadTheLastBlock)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<float, float>> blocks;
        MasterSection::MeterPeaks taken, lastBlock;
    };
    const std::vector<Case> cases = {
        { "no block", {}, { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { "the loudest block is the first", { { 0.8f, -0.3f }, { 0.1f, 0.1f }, { 0.0f, 0.0f } }, { 0.8f, 0.3f }, { 0.0f, 0.0f } },
        { "each channel keeps its own maximum",
          { { 0.2f, 0.9f }, { -0.7f, 0.1f }, { 0.3f, 0.4f } },
          { 0.7f, 0.9f },
          { 0.3f, 0.4f } },
        { "a later block is louder", { { 0.2f, 0.2f }, { 0.5f, -0.6f } }, { 0.5f, 0.6f }, { 0.5f, 0.6f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::Rig rig;
        auto& master = rig.processor.getMasterSection();

        for (const auto& [left, right] : c.blocks)
        {
            master.updateMeter (blockWithPeaks (left, right));
            // Reading the last block's peaks takes nothing from the meter.
            (void) master.lastBlockPeaks();
        }

        const auto taken = master.takeMeterPeaks();
        EXPECT_EQ (taken.left, c.taken.left);
        EXPECT_EQ (taken.right, c.taken.right);
        EXPECT_EQ (master.lastBlockPeaks().left, c.lastBlock.left);
        EXPECT_EQ (master.lastBlockPeaks().right, c.lastBlock.right);

        // The take starts a new accumulation: nothing since, so nothing to show.
        const auto again = master.takeMeterPeaks();
        EXPECT_EQ (again.left, 0.0f);
        EXPECT_EQ (again.right, 0.0f);
    }
}

TEST (MasterSection, TheClipSignLightsOnlyOnAnOutputSampleAtOrAbove0Dbfs)
{
    constexpr double seconds = 0.2;
    const auto quiet = juce::Decibels::decibelsToGain (-40.0f);
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> kick;
        bool clips;
    };

    auto loudSine = test::sine (100.0, seconds, rate, juce::Decibels::decibelsToGain (-0.1f));
    auto onePositive = test::sine (80.0, seconds, rate, quiet);
    onePositive.setSample (0, 3001, 1.0f);
    auto oneNegative = test::sine (80.0, seconds, rate, quiet);
    oneNegative.setSample (0, 4000, -1.0f);
    auto justBelow = test::sine (80.0, seconds, rate, quiet);
    justBelow.setSample (0, 3001, 0.999f);

    const Case cases[] = {
        { "a sine peaking at -0.1 dBFS, block after block", loudSine, false },
        { "a single sample at +1", onePositive, true },
        { "a single sample at -1", oneNegative, true },
        { "a single sample at 0.999", justBelow, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::Rig rig (rate, 256);
        rig.load (0, c.kick, rate);
        rig.layer (0).params.envelope.attackMs = 0.0f;
        rig.noteOn();
        const auto out = rig.renderSeconds (seconds);

        // The processor plays the kick as it is, so the output peak is the kick's own.
        ASSERT_EQ (test::peak (out, 0), test::peak (c.kick, 0));
        EXPECT_EQ (rig.processor.getMasterSection().hasClipped(), c.clips);

        // Clicking the meter clears the sign; only a new clip lights it again.
        rig.processor.getMasterSection().clearClip();
        rig.render (256);
        EXPECT_FALSE (rig.processor.getMasterSection().hasClipped());
    }
}

/** Renders a constant kick with a stretch ratio and a split of 350 ms. */
juce::AudioBuffer<float> renderStretched (float ratio)
{
    test::Rig rig (rate, 256);
    rig.load (0, test::constant (0.5f, 2.0, rate), rate);
    rig.processor.masterParams().stretchRatio = ratio;
    rig.noteOn();
    return rig.renderSeconds (0.8);
}

TEST (MasterSection, StretchStartsAtTheSplitPoint)
{
    const auto plain = renderStretched (1.0f);
    const auto almostOne = renderStretched (1.0005f);
    const auto stretched = renderStretched (2.0f);

    for (int i = 0; i < plain.getNumSamples(); ++i)
        ASSERT_EQ (almostOne.getSample (0, i), plain.getSample (0, i)) << "a ratio within 0.001 of 1 is off, at " << i;

    // 350 ms at 44100 Hz: the first 15435 samples are untouched.
    for (int i = 0; i < 15435; ++i)
        ASSERT_EQ (stretched.getSample (0, i), plain.getSample (0, i)) << "before the split, at " << i;

    // From there the untouched sum fades out with cos over 1764 samples (40 ms).
    EXPECT_NE (stretched.getSample (0, 15436), plain.getSample (0, 15436));
    const auto dryAtEnd = 0.5f * std::cos (juce::MathConstants<float>::halfPi * 1763.0f / 1764.0f);
    EXPECT_LT (dryAtEnd, 0.0005f);

    // After the crossfade only the stretched kick plays: a steady tone stays steady.
    EXPECT_NEAR (test::rms (stretched, 0, 15435 + 1764 + 4410, 4410), 0.5f, 0.05f);
    EXPECT_TRUE (renderStretched (1.002f).getSample (0, 20000) != plain.getSample (0, 20000));
}

/** What a long stretched run left: the most stretched frames ever queued, the allocations and
    frees after its first minute, and the level of its last block. */
struct StretchedRun
{
    int maxQueued = 0;
    long allocations = 0;
    float lastBlockLevel = 0.0f;
};

StretchedRun playStretched (ThudcraftAudioProcessor& processor, juce::MidiBuffer midi, double seconds)
{
    constexpr int blockFrames = 512;
    juce::AudioBuffer<float> block (2, blockFrames);
    const auto blocksPerMinute = (int) (60.0 * rate / blockFrames);
    const auto warmUpBlocks = std::min (blocksPerMinute, (int) (seconds * rate / blockFrames) / 4);
    StretchedRun run;

    for (int b = 0; b < (int) (seconds * rate / blockFrames); ++b)
    {
        ScopedAllocationCounter counter;
        processor.processBlock (block, midi);
        midi.clear();
        if (b > warmUpBlocks)
            run.allocations += counter.allocations() + counter.frees();
        run.maxQueued = std::max (run.maxQueued, processor.getMasterStretch().queuedFrames());
    }

    run.lastBlockLevel = block.getRMSLevel (0, 0, blockFrames);
    return run;
}

TEST (MasterSection, StretchQueueStaysBoundedWithoutNotes)
{
    // Ten minutes at ratio 2 with no note: the stretcher is fed only as fast as its output is
    // played, so its queue stays within a few of its hops and nothing allocates once warmed up.
    // The stretcher idles through the silence, so this is quick.
    ThudcraftAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    processor.masterParams().stretchRatio = 2.0f;

    const auto run = playStretched (processor, {}, 600.0);
    EXPECT_LE (run.maxQueued, 4096);
    EXPECT_EQ (run.allocations, 0);
}

TEST (MasterSection, StretchQueueStaysBoundedWhileTheStretcherRuns)
{
    // At ratio 2, once a note has started the stretcher: through ten minutes of silence after a
    // short kick (it idles, and zeros stand in for its output), and through a held note of a long
    // tone (it cannot idle and stretches every chunk). Fed only as fast as its output is played,
    // its queue stays within a few of its hops (one chunk too many in every 8192 frames would
    // pass 4096 frames in a few seconds) and nothing allocates once warmed up.
    struct Case
    {
        const char* name;
        double sampleSeconds, runSeconds;
        bool soundsAtTheEnd;
    };
    const std::vector<Case> cases = {
        { "a short kick, then silence", 0.3, 600.0, false },
        { "a held note of a long tone", 25.0, 20.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::Rig rig (rate, 512);
        rig.load (0, test::sine (80.0, c.sampleSeconds, rate), rate);
        rig.processor.masterParams().stretchRatio = 2.0f;

        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        const auto run = playStretched (rig.processor, noteOn, c.runSeconds);

        EXPECT_GT (rig.processor.getMasterStretch().getOutputPosition(), (int64_t) (0.9 * c.runSeconds * rate))
            << "one note must have played the whole run";
        EXPECT_EQ (run.lastBlockLevel > 0.05f, c.soundsAtTheEnd);
        EXPECT_LE (run.maxQueued, 4096);
        EXPECT_EQ (run.allocations, 0);
    }
}

TEST (MasterSection, StretchedKickIsKeptWhateverItsLength)
{
    // A long, loud kick stretched to twice its length is queued whole, beyond the silence limit.
    test::Rig rig (rate, 512);
    rig.load (0, test::sine (200.0, 3.0, rate), rate);
    rig.processor.masterParams().stretchRatio = 2.0f;
    rig.processor.masterParams().stretchSplitMs = 50.0f;
    rig.noteOn();
    const auto out = rig.renderSeconds (5.0);
    EXPECT_GT (test::rms (out, 0, (int) (4.5 * rate), (int) (0.4 * rate)), 0.2f);
}
} // namespace

namespace
{
/** A 55 Hz boom that decays by 6 dB every 200 ms, stretched from 350 ms on by ratio. */
juce::AudioBuffer<float> renderBoom (float ratio, int blockSize)
{
    auto boom = test::sine (55.0, 2.0, rate, 0.8f);
    for (int i = 0; i < boom.getNumSamples(); ++i)
        boom.setSample (0, i, boom.getSample (0, i) * std::pow (0.5f, (float) i / (0.2f * (float) rate)));

    test::Rig rig (rate, blockSize);
    rig.load (0, boom, rate);
    rig.processor.masterParams().stretchRatio = ratio;
    rig.noteOn();
    return rig.renderSeconds (1.2);
}

TEST (MasterSection, AStretchedBoomDecaysAsItsOwnSlowerOrFasterSelfWithoutHoleOrStep)
{
    // From the split on, the level at time t is the untouched boom's at split + (t - split) / ratio.
    // Rubber Band keeps it within 0.6 dB on this boom (lower at ratio 0.5); a gap in the stretched sound
    // or a step between blocks is many dB.
    const auto plain = renderBoom (1.0f, 512);
    const auto split = 0.35 * rate;
    const auto window = (int) std::lround (2.0 * rate / 55.0); // two periods

    for (const auto ratio : { 0.5f, 0.7f, 1.3f, 2.0f })
    {
        const auto stretched = renderBoom (ratio, 512);
        const auto end = ratio > 1.0f ? 0.9 * rate : split + (0.6 * rate) * ratio;

        for (auto at = 0.3 * rate; at < end; at += 0.005 * rate)
        {
            if (at < split && at + window > split)
                continue; // a window across the split has no one place in the untouched boom

            const auto source = at < split ? at : split + (at - split) / ratio;
            const auto level = juce::Decibels::gainToDecibels (test::rms (stretched, 0, (int) at, window));
            const auto expected = juce::Decibels::gainToDecibels (test::rms (plain, 0, (int) source, window));
            ASSERT_NEAR (level, expected, 1.0f) << "ratio " << ratio << ", at " << at / rate * 1000.0 << " ms";
        }
    }
}
} // namespace

namespace
{
TEST (MasterSection, TheStretchBuildsItsLeadOverTheNoteNotInOneBlock)
{
    // The stretcher wants some 3000 to 6000 frames of the kick ahead of its first output frame.
    // Rendered in one block at the split, that would cost a small host block dozens of blocks'
    // worth of layer rendering; spread from the note-on, no 64-frame block renders more than a
    // few chunks.
    for (const auto ratio : { 0.5f, 1.3f, 2.0f })
        for (const auto splitMs : { 50.0f, 350.0f })
        {
            SCOPED_TRACE (::testing::Message() << "ratio " << ratio << ", split " << splitMs << " ms");
            test::Rig rig (rate, 64);
            rig.load (0, test::sine (55.0, 2.0, rate), rate);
            rig.processor.masterParams().stretchRatio = ratio;
            rig.processor.masterParams().stretchSplitMs = splitMs;
            rig.noteOn();

            int64_t mostPerBlock = 0;
            for (int block = 0; block < (int) rate / 64; ++block)
            {
                const auto before = rig.processor.getMasterStretch().getSourcePosition();
                rig.render (64);
                mostPerBlock = std::max (mostPerBlock, rig.processor.getMasterStretch().getSourcePosition() - before);
            }

            EXPECT_LE (mostPerBlock, 4 * MasterStretch::sourceChunkFrames);
        }
}
} // namespace
