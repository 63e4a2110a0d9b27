#include <gtest/gtest.h>

#include "engine/KickRenderer.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int referenceBlock = 512;
constexpr int sequenceLength = 50000;

/** A falling sine with a click on top: a kick-like sample whose onset is its first sample. */
juce::AudioBuffer<float> kickSample()
{
    return test::fallingKick ({ 60.0, 0.6, 0.8f, 8000.0f, 0, 1, 0.5f }, rate);
}

/** Notes at odd positions, note-offs, a volume controller and a held note that Loop on Hold
    retriggers twice (150 bpm: every 17640 samples from its key-down). */
juce::MidiBuffer sequence()
{
    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 3);
    events.addEvent (juce::MidiMessage::noteOff (1, 60), 2999);
    events.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 4101);
    events.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 6007);
    events.addEvent (juce::MidiMessage::noteOff (1, 64), 40013);
    return events;
}

/** The sequence through a fresh processor prepared for blocks of blockSize, rendered in them. */
juce::AudioBuffer<float> renderWithBlocks (int blockSize, int engine, float pitchSemitones, float stretchRatio)
{
    test::Rig rig (rate, blockSize);
    rig.load (1, kickSample(), rate);
    rig.load (4, kickSample(), rate); // a bass layer, so the duck shows
    for (const auto index : { 1, 4 })
    {
        rig.layer (index).params.keyTrack = false;
        rig.layer (index).params.pitchEngine = engine;
        rig.layer (index).params.pitch = pitchSemitones;
    }
    rig.processor.loopOnHold().loopOnHold = true;
    rig.processor.masterParams().stretchRatio = stretchRatio;
    rig.processor.masterParams().stretchSplitMs = 50.0f;

    return KickRenderer (rig.processor, blockSize).renderSequence (sequence(), sequenceLength);
}

/** The largest difference between two renders, in dB below the reference's peak. */
float differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& reference)
{
    float largest = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - reference.getSample (c, i)));

    const auto peak = std::max (test::peak (reference, 0), test::peak (reference, 1));
    return juce::Decibels::gainToDecibels (largest / peak, -400.0f);
}

TEST (EventTiming, EveryBlockSizeRendersTheSameKick)
{
    // With no pitch shift every layer plays through the passthrough engine: sample-exact. Shifted,
    // each engine streams the same input in the same 256-frame chunks whatever the block size, and
    // so does the master stretch (its split at 50 ms falls inside every note).
    struct Case
    {
        const char* engine;
        int type;
        float pitch;
        float stretchRatio;
        float toleranceDb;
    };

    const Case cases[] = {
        { "passthrough", rubberBandEngine, 0.0f, 1.0f, -400.0f },
        { "RubberBand", rubberBandEngine, 3.0f, 1.0f, -100.0f },
        { "Spectral", spectralEngine, 3.0f, 1.0f, -100.0f },
        { "SoundTouch", soundTouchEngine, 3.0f, 1.0f, -100.0f },
        { "Granular", granularEngine, 3.0f, 1.0f, -100.0f },
        { "passthrough, master stretch 1.3", rubberBandEngine, 0.0f, 1.3f, -400.0f },
        { "passthrough, master stretch 0.7", rubberBandEngine, 0.0f, 0.7f, -400.0f },
    };

    for (const auto& c : cases)
    {
        const auto reference = renderWithBlocks (referenceBlock, c.type, c.pitch, c.stretchRatio);
        ASSERT_GT (test::peak (reference, 0, 17640 + 4101, 2000), 0.1f) << "the loop retriggers the held note";

        for (const auto blockSize : { 1, 7, 64, 4096 })
        {
            SCOPED_TRACE (::testing::Message() << c.engine << ", blocks of " << blockSize);
            const auto rendered = renderWithBlocks (blockSize, c.type, c.pitch, c.stretchRatio);
            ASSERT_EQ (rendered.getNumSamples(), sequenceLength);
            EXPECT_LE (differenceDb (rendered, reference), c.toleranceDb);
        }
    }
}

/** The first audible sample of a kick whose note is at notePosition, in blocks of blockSize. */
int onsetOf (int notePosition, int blockSize)
{
    test::Rig rig (rate, blockSize);
    rig.load (0, kickSample(), rate);
    rig.layer (0).params.envelope.attackMs = 0.1f;

    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), notePosition);
    const auto out = KickRenderer (rig.processor, blockSize).renderSequence (events, notePosition + 1000);
    return test::firstAbove (out, 0, 1.0e-6f);
}

TEST (EventTiming, EveryKickStartsOnItsNotesSample)
{
    // The envelope's attack starts from silence, so a kick may first be heard one sample after
    // its note; never later, and the same for every note.
    const auto attackStart = onsetOf (0, referenceBlock);
    ASSERT_GE (attackStart, 0);
    ASSERT_LE (attackStart, 1);

    for (const auto blockSize : { 1, 64, 512, 4096 })
        for (const auto notePosition : { 1, 63, 64, 511, 513, 4095, 10007 })
            EXPECT_EQ (onsetOf (notePosition, blockSize), notePosition + attackStart)
                << "blocks of " << blockSize << ", note at " << notePosition;
}

TEST (EventTiming, LoopRetriggersAndTheSidechainLandOnTheirSample)
{
    // Key-down at 300 of the first block: the loop retriggers 17640 samples later (150 bpm), and
    // the sidechain trigger marks each kick at its own sample, whatever the block size.
    for (const auto blockSize : { 7, 64, 1024 })
    {
        SCOPED_TRACE (blockSize);
        test::Rig rig (rate, blockSize);
        rig.load (0, kickSample(), rate);
        rig.processor.loopOnHold().loopOnHold = true;
        rig.processor.sidechainTrigger().sidechainEnabled = true;

        std::vector<int> kicks;
        juce::AudioBuffer<float> block (2, blockSize);

        for (int start = 0; start < 40000; start += blockSize)
        {
            juce::MidiBuffer midi;
            if (start <= 300 && 300 < start + blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 300 - start);

            rig.processor.processBlock (block, midi);

            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                    kicks.push_back (start + metadata.samplePosition);
        }

        EXPECT_EQ (kicks, (std::vector<int>{ 300, 300 + 17640, 300 + 2 * 17640 }));
    }
}
} // namespace
