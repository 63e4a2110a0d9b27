#include <gtest/gtest.h>

#include <mutex>

#include "effects/EffectParamInfo.h"
#include "effects/EffectType.h"
#include "support/AllocationCounter.h"
#include "support/LockProbe.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int preparedBlock = 512;
// Relies on the effect types from distortion to limiter being consecutive, since fillChains()
// counts through them by adding an offset.
constexpr int numEffects = limiterEffect - distortionEffect + 1;
// The layers' chains come first; the last index, Layer::numLayers, stands for the master chain.
constexpr int numChains = Layer::numLayers + 1;

/** What the audio thread did over many blocks: heap traffic, locks, and whether the kick sounded
    finite and sane. */
struct AudioThreadAudit
{
    long allocations = 0, frees = 0, locks = 0, blocks = 0;
    float loudest = 0.0f;
    bool allFinite = true;
    // Counted before each block is processed, so a voice started within a block counts from the
    // next block on.
    std::array<int, Layer::numLayers> blocksWithVoice{};

    void process (ThudcraftAudioProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
    {
        for (int i = 0; i < Layer::numLayers; ++i)
            if (processor.layer (i).voiceA.active)
                ++blocksWithVoice[(size_t) i];

        {
            // The probes live only in this inner scope, so the heap use and locks of the test's
            // own bookkeeping are not charged to the audio thread.
            ScopedAllocationCounter heap;
            ScopedLockProbe lockProbe;
            processor.processBlock (block, midi);
            allocations += heap.allocations();
            frees += heap.frees();
            locks += lockProbe.locks();
        }

        ++blocks;

        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = block.getSample (c, i);
                // Needed beside loudest: std::max keeps the old value when it meets a NaN, so a
                // NaN would leave no trace there. An infinity does show up in loudest.
                allFinite = allFinite && std::isfinite (x);
                loudest = std::max (loudest, std::abs (x));
            }
    }
};

/** A kick with every part of the engine busy: five sounding layers with a pitch change, every
    slot of every chain filled, master stretch, Pogo, Loop on Hold and the sidechain trigger. */
class RealtimeGuard : public ::testing::Test
{
protected:
    RealtimeGuard()
    {
        for (int i = 0; i < Layer::numLayers; ++i)
        {
            rig.load (i, kickSample (i), rate);
            rig.layer (i).params.pitch = 1.0f + (float) i;
        }

        processor().masterParams().stretchRatio = 1.4f;
        processor().masterParams().pogoAmount = 0.1f;
        processor().loopOnHold().loopOnHold = true;
        processor().loopOnHold().loopBpm = 400.0f;
        processor().sidechainTrigger().sidechainEnabled = true;

        // A host reuses its MIDI buffer: room for the loop's notes and the sidechain's output.
        midi.ensureSize (4096);
    }

    ThudcraftAudioProcessor& processor() { return rig.processor; }

    FxChain& chain (int index) { return index < Layer::numLayers ? rig.layer (index).chain : processor().masterFxChain(); }

    static juce::AudioBuffer<float> kickSample (int layerIndex)
    {
        auto audio = test::sine (50.0 + 40.0 * layerIndex, 0.6, rate, 0.4f, 2);
        const auto click = test::noise ((unsigned) layerIndex + 1, 2, 400, 0.5f);

        for (int c = 0; c < 2; ++c)
            audio.addFrom (c, 0, click, c, 0, click.getNumSamples());

        return audio;
    }

    /** Puts effect (slot + round + chain) into each slot, so that over numEffects rounds every
        effect type visits every slot of every chain. */
    void fillChains (int round)
    {
        for (int chainIndex = 0; chainIndex < numChains; ++chainIndex)
        {
            auto& fx = chain (chainIndex);

            for (int slot = 0; slot < FxChain::numSlots; ++slot)
            {
                // Example: slot 1 of chain 3 in round 2 gets offset 6, modulo numEffects. The next
                // round moves each slot on by one type.
                fx.setSlotType (slot, distortionEffect + (slot + round + chainIndex) % numEffects);
                fx.setSlotEnabled (slot, true);
                fx.setSlotMix (slot, 0.5f);
            }
        }
    }

    void setEngine (int type)
    {
        for (int i = 0; i < Layer::numLayers; ++i)
            rig.layer (i).params.pitchEngine = type;
    }

    /** Plays a kick on an engine once, outside any audit, so that later audits see the blocks
        of an instance that has played before. */
    void playOnceOn (int type)
    {
        AudioThreadAudit warmUp;
        setEngine (type);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        run (30, warmUp);
    }

    /** Gives every layer its own pitch again and waits until the render-ahead thread holds
        what the next notes play; false if it did not get there. */
    [[nodiscard]] bool renderAheadAtTheLayersPitches()
    {
        for (int i = 0; i < Layer::numLayers; ++i)
            rig.layer (i).params.pitch = 1.0f + (float) i;

        return processor().waitUntilRenderedAhead (120000);
    }

    static void expectNothingTakenAndSound (const AudioThreadAudit& audit)
    {
        EXPECT_EQ (audit.allocations, 0);
        EXPECT_EQ (audit.frees, 0);
        EXPECT_EQ (audit.locks, 0);
        EXPECT_TRUE (audit.allFinite);
        EXPECT_GT (audit.loudest, 0.01f);
    }

    /** What the editor and the preset reader do between two blocks. */
    void editBetweenBlocks (int blockIndex)
    {
        auto& layer = rig.layer (random.nextInt (Layer::numLayers));
        layer.params.gainDb = random.nextFloat() * -12.0f;
        layer.params.pan = random.nextFloat() * 2.0f - 1.0f;
        layer.params.pitch = random.nextFloat() * 24.0f - 12.0f;
        layer.params.fine = random.nextFloat() * 200.0f - 100.0f;
        layer.params.envelope.decayMs = 50.0f + random.nextFloat() * 300.0f;
        processor().masterParams().pitchSemi = random.nextFloat() * 4.0f - 2.0f;
        processor().masterParams().stretchRatio = 0.7f + random.nextFloat();

        if (blockIndex % 3 == 0)
        {
            auto& fx = chain (random.nextInt (numChains));
            const auto slot = random.nextInt (FxChain::numSlots);
            const auto type = fx.getSlot (slot).type;

            for (int p = 0; p < effectParameterCount (type); ++p)
                fx.setSlotParameter (slot, p, random.nextFloat());
        }

        if (blockIndex % 50 == 25)
            rig.load (random.nextInt (Layer::numLayers), kickSample (random.nextInt (5)), rate);

        // Events anywhere in the block: the block is split at each of them.
        if (blockIndex % 40 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), 36 + random.nextInt (24), (juce::uint8) 100),
                           random.nextInt (preparedBlock));

        if (blockIndex % 40 == 39)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, random.nextInt (128)), random.nextInt (preparedBlock));

        if (blockIndex % 20 == 10)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, random.nextInt (128)), random.nextInt (preparedBlock));

        // Loop on Hold retriggers the held note inside blocks for half of every round.
        processor().loopOnHold().loopOnHold = blockIndex % 100 < 50;
    }

    void run (int numBlocks, AudioThreadAudit& audit)
    {
        juce::AudioBuffer<float> block (2, preparedBlock);

        for (int b = 0; b < numBlocks; ++b)
        {
            editBetweenBlocks (b);
            // Every seventh block has the full prepared size; the others have any length from 1 to
            // 512 samples.
            const auto n = b % 7 == 0 ? preparedBlock : 1 + random.nextInt (preparedBlock);
            // The last argument keeps the memory already allocated, so the block shrinks and grows
            // without a new allocation.
            block.setSize (2, n, false, false, true);
            audit.process (processor(), block, midi);
            midi.clear();
        }
    }

    test::Rig rig{ rate, preparedBlock };
    juce::MidiBuffer midi;
    juce::Random random{ 7 };
};

TEST_F (RealtimeGuard, AudioThreadNeitherAllocatesNorLocks)
{
    // With an inactive probe, a count of zero locks would prove nothing.
    ASSERT_TRUE (ScopedLockProbe::isActive());

    // No expectation reads this audit, so whatever an engine allocates on first use is not held
    // against it.
    AudioThreadAudit warmUp;
    fillChains (0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        setEngine (type);
        run (30, warmUp);
    }

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        SCOPED_TRACE (pitchEngineName (type).toStdString());
        setEngine (type);
        AudioThreadAudit audit;

        for (int round = 0; round < numEffects; ++round)
        {
            fillChains (round);
            // Waits in the shared buffer until run() sends its first block, so every round starts
            // with a note.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            run (100, audit);
        }

        EXPECT_EQ (audit.allocations, 0);
        EXPECT_EQ (audit.frees, 0);
        EXPECT_EQ (audit.locks, 0);
        EXPECT_TRUE (audit.allFinite);
        EXPECT_GT (audit.loudest, 0.01f) << "the kick must sound for the audit to mean anything";
        EXPECT_LT (audit.loudest, 64.0f);

        // The other half leaves room for the blocks before a voice starts and for gaps between
        // notes.
        for (int i = 0; i < Layer::numLayers; ++i)
            EXPECT_GT (audit.blocksWithVoice[(size_t) i], audit.blocks / 2) << "layer " << i;
    }
}

TEST_F (RealtimeGuard, NotesFromMemoryHandOversAndTheStretchThreadNeitherAllocateNorLock)
{
    ASSERT_TRUE (ScopedLockProbe::isActive());

    fillChains (0);

    for (int type = 0; type < numPitchEngineTypes; ++type)
        playOnceOn (type);

    processor().setRenderingAhead (true); // the master stretch on its thread too
    processor().masterParams().stretchRatio = 1.3f;
    processor().masterParams().stretchSplitMs = 50.0f;
    juce::AudioBuffer<float> block (2, preparedBlock);

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        SCOPED_TRACE (pitchEngineName (type).toStdString());
        setEngine (type);
        processor().masterParams().pitchSemi = 0.0f;
        ASSERT_TRUE (renderAheadAtTheLayersPitches());

        AudioThreadAudit audit;
        int blocksFromMemory = 0; // over all layers

        // Loop on Hold retriggers the held note from memory; halfway the pitch moves beyond
        // varispeed reach and every voice hands over to its engine.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);

        for (int b = 0; b < 60; ++b)
        {
            if (b == 30)
                processor().masterParams().pitchSemi = 3.0f;

            block.setSize (2, b % 5 == 0 ? preparedBlock : 64 + b, false, false, true);
            audit.process (processor(), block, midi);
            midi.clear();

            for (int i = 0; i < Layer::numLayers; ++i)
                blocksFromMemory += rig.layer (i).voiceA.ahead != nullptr ? 1 : 0;
        }

        EXPECT_GT (blocksFromMemory, 20) << "the audit must see notes played from memory";
        expectNothingTakenAndSound (audit);
    }
}
TEST_F (RealtimeGuard, NotesUnderAMovingPitchNeitherAllocateNorLock)
{
    ASSERT_TRUE (ScopedLockProbe::isActive());
    constexpr float sweepSemitones = 1.5f; // within varispeed reach of the sounds rendered at 0
    constexpr int noteEveryBlocks = 10;
    processor().loopOnHold().loopOnHold = false;

    for (int type = 0; type < numPitchEngineTypes; ++type)
        playOnceOn (type);

    processor().setRenderingAhead (true);
    juce::AudioBuffer<float> block (2, 128);

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        SCOPED_TRACE (pitchEngineName (type).toStdString());
        setEngine (type);
        processor().masterParams().pitchSemi = 0.0f;
        ASSERT_TRUE (renderAheadAtTheLayersPitches());

        AudioThreadAudit audit;
        int varispeedStarts = 0; // over all layers

        // The host moves Master Pitch before every block; a kick lands inside every tenth.
        for (int b = 0; b < 12 * noteEveryBlocks; ++b)
        {
            processor().masterParams().pitchSemi = sweepSemitones * std::sin (0.37f * (float) b);
            const auto noteBlock = b % noteEveryBlocks == 0;

            if (noteBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 17);

            audit.process (processor(), block, midi);
            midi.clear();

            for (int i = 0; noteBlock && i < Layer::numLayers; ++i)
                varispeedStarts +=
                    rig.layer (i).voiceA.ahead != nullptr && rig.layer (i).voiceA.aheadReader.isVarispeed() ? 1 : 0;
        }

        EXPECT_GT (varispeedStarts, 10) << "the audit must see notes started varispeed";
        expectNothingTakenAndSound (audit);
    }
}

TEST_F (RealtimeGuard, NotesUnderAPogoMovingEveryBlockNeitherAllocateNorLock)
{
    ASSERT_TRUE (ScopedLockProbe::isActive());
    constexpr float sweepPogo = AheadSoundReader::maxPogoDifference; // within reach of the sounds rendered at 0
    constexpr int noteEveryBlocks = 10;
    processor().loopOnHold().loopOnHold = false;

    playOnceOn (defaultPitchEngineType);
    processor().masterParams().pogoAmount = 0.0f;
    processor().setRenderingAhead (true);
    ASSERT_TRUE (renderAheadAtTheLayersPitches());

    AudioThreadAudit audit;
    juce::AudioBuffer<float> block (2, 128);
    int warpedStarts = 0; // over all layers

    // The host moves Pogo before every block, so sounding notes follow it too; a kick lands
    // inside every tenth block.
    for (int b = 0; b < 8 * noteEveryBlocks; ++b)
    {
        processor().masterParams().pogoAmount = sweepPogo * std::sin (0.37f * (float) (b + 1));
        const auto noteBlock = b % noteEveryBlocks == 0;

        if (noteBlock)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 17);

        audit.process (processor(), block, midi);
        midi.clear();

        for (int i = 0; noteBlock && i < Layer::numLayers; ++i)
            warpedStarts += rig.layer (i).voiceA.ahead != nullptr && rig.layer (i).voiceA.aheadReader.isWarped() ? 1 : 0;
    }

    EXPECT_GT (warpedStarts, 10) << "the audit must see notes started along a warp";
    expectNothingTakenAndSound (audit);
}
} // namespace

namespace
{
long locksTakenByOneBlock (test::Rig& rig, float& level)
{
    // Both buffers are created before the probe, so locks taken in setting them up are not
    // counted.
    juce::AudioBuffer<float> block (2, rig.blockSize);
    juce::MidiBuffer midi;
    ScopedLockProbe probe;
    rig.processor.processBlock (block, midi);
    level = test::peak (block, 0);
    return probe.locks();
}

TEST (RealtimeProbes, SeeTheAllocatorsAndLocksLibrariesUse)
{
    ASSERT_TRUE (ScopedLockProbe::isActive());
    juce::CriticalSection criticalSection;
    std::mutex mutex;
    long allocations = 0, frees = 0, locks = 0;

    {
        ScopedAllocationCounter heap;
        ScopedLockProbe probe;

        // The volatile pointer keeps the compiler from removing the new and delete as a pair
        // without effect.
        int* volatile number = new int (1);
        delete number;
        {
            const juce::ScopedLock sl (criticalSection);
        }
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }

#ifndef THUDCRAFT_SANITIZED
        void* aligned = nullptr;
        const auto alignedResult = posix_memalign (&aligned, 64, 256);
        // The realloc counts on both sides, once for the block it returns and once for the one it
        // replaces.
        void* volatile grown = std::realloc (std::malloc (8), 4096);
        std::free (grown);
        std::free (aligned);
        juce::ignoreUnused (alignedResult);
#endif

        // Read before the scope ends, so that nothing the expectations allocate or lock is
        // included.
        allocations = heap.allocations();
        frees = heap.frees();
        locks = probe.locks();
    }

#ifndef THUDCRAFT_SANITIZED
    EXPECT_EQ (allocations, 4) << "new, posix_memalign, malloc and realloc";
    EXPECT_EQ (frees, 4) << "delete, the block realloc replaced and two frees";
#else
    EXPECT_EQ (allocations, 1);
    EXPECT_EQ (frees, 1);
#endif
    EXPECT_EQ (locks, 2);
}

TEST (RealtimePreview, TransportLockIsTakenOnlyWhileAPreviewPlays)
{
    ASSERT_TRUE (ScopedLockProbe::isActive());
    test::TempFolder folder;
    // Lasts 0.1 s, so the 0.2 s rendered below is sure to run past its end.
    const auto file = test::writeWav (folder.file ("short.wav"), test::constant (0.5f, 0.1, rate, 2), rate);
    test::Rig rig;
    float level = 0.0f;

    EXPECT_EQ (locksTakenByOneBlock (rig, level), 0);

    // The second pass shows that a preview which ended by itself can be started again and gives up
    // the lock once more.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start == 0 ? "first preview" : "preview started again after the first ended");
        rig.processor.startPreview (file);
        EXPECT_GT (locksTakenByOneBlock (rig, level), 0) << "the probe must see the transport's lock";
        // The file holds a constant 0.5, so 0.3 means the preview is played at 0.6 of its level.
        EXPECT_NEAR (level, 0.3f, 1.0e-3f);

        rig.renderSeconds (0.2);
        EXPECT_FALSE (rig.processor.isPreviewPlaying());
        EXPECT_EQ (locksTakenByOneBlock (rig, level), 0);
        EXPECT_EQ (level, 0.0f);
    }
}
} // namespace

namespace
{
/** Engines and effects made on first need, as in the plug-in: the render-ahead thread makes the
    engines a new engine type needs, the message thread those of a loaded sample and the effects
    a chain's new slot type needs, and the audio thread only takes them up and gives back the
    ones no longer used. */
TEST (RealtimeFirstNeed, EnginesAndEffectsArriveAndLeaveWithoutTheAudioThreadAllocatingOrLocking)
{
    ASSERT_TRUE (ScopedLockProbe::isActive());

    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    processor.prepareOnFirstNeed();
    processor.setPlayConfigDetails (0, 2, rate, preparedBlock);
    processor.prepareToPlay (rate, preparedBlock);
    processor.setRenderingAhead (true);

    const auto loadKick = [&] (int layerIndex, int variant)
    {
        const auto file =
            test::writeWav (folder.file ("kick" + juce::String (layerIndex) + "-" + juce::String (variant) + ".wav"),
                            test::sine (50.0 + 30.0 * variant, 0.25, rate, 0.4f, 2), rate);
        ASSERT_TRUE (processor.layer (layerIndex).loadSample (file, processor.getFormatManager()));
    };

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        loadKick (i, 0);
        processor.layer (i).params.pitch = i < 2 ? 2.0f + (float) i : 0.0f; // two layers through their engines
    }

    AudioThreadAudit audit;
    juce::AudioBuffer<float> block (2, preparedBlock);
    juce::MidiBuffer midi;

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        for (int i = 0; i < Layer::numLayers; ++i)
            processor.layer (i).params.pitchEngine = type; // as the editor's engine box sets it

        processor.layer (type % Layer::numLayers).chain.setSlotType (0, distortionEffect + (type * 2) % numEffects);
        processor.masterFxChain().setSlotType (1, distortionEffect + (type * 2 + 1) % numEffects);
        loadKick (type % Layer::numLayers, type + 1);
        ASSERT_TRUE (processor.waitUntilRenderedAhead (120000));

        for (int b = 0; b < 40; ++b)
        {
            if (b % 20 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);

            audit.process (processor, block, midi);
            midi.clear();
        }
    }

    processor.setRenderingAhead (false);
    EXPECT_EQ (audit.allocations, 0);
    EXPECT_EQ (audit.frees, 0);
    EXPECT_EQ (audit.locks, 0);
    EXPECT_TRUE (audit.allFinite);
    EXPECT_GT (audit.loudest, 0.01f);

    for (int i = 0; i < Layer::numLayers; ++i)
        for (auto* voice : { &processor.layer (i).voiceA, &processor.layer (i).voiceB })
            for (int type = 0; type < numPitchEngineTypes; ++type)
                EXPECT_EQ (voice->engines.engines[(size_t) type] != nullptr, type == numPitchEngineTypes - 1)
                    << "layer " << i << ", " << pitchEngineName (type) << ": only the layer's engine type is held";
}
} // namespace
