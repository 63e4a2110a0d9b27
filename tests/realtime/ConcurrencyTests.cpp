/*
 * Edits a processor on the test's thread while a second thread renders blocks from it, and checks
 * that the output stays finite and bounded. Each turn of the loop makes one randomly chosen edit
 * to samples, preset, effects, preview or scalars, then reads the meters and voices. Rendering
 * starts as soon as the AudioThread is constructed, so the processor has to be prepared before
 * that. The AudioThread is declared after the processor, so it is joined before the processor is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include <atomic>
#include <thread>

#include "effects/EffectType.h"
#include "state/StateDocument.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;
constexpr long minOperations = 400;

/** Renders blocks on its own thread, as a host's audio callback does, with a note every 40
    blocks, until stopped; remembers whether any output sample was not finite or not sane. */
class AudioThread
{
public:
    explicit AudioThread (ThudcraftAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread() { stop(); }

    // The flag is read once per block, so this waits for the block in progress to finish. A second
    // call finds nothing to join, which lets the destructor run after an explicit stop.
    void stop()
    {
        keepRunning = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks{ 0 };
    std::atomic<bool> saneOutput{ true };

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        while (keepRunning)
        {
            // Blocks 0, 40 and 80 start notes 48, 64 and 56, and then the three repeat.
            if (blocks % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (blocks % 24), (juce::uint8) 110), 0);
            else if (blocks % 40 == 30)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

            processor.processBlock (block, midi);
            midi.clear();

            // The flag is only ever lowered, so one bad sample is still seen after the thread
            // ends. The bound of 32 is about 30 dB above full scale.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (const auto x = block.getSample (c, i); !std::isfinite (x) || std::abs (x) > 32.0f)
                        saneOutput = false;

            ++blocks;
        }
    }

    ThudcraftAudioProcessor& processor;
    std::atomic<bool> keepRunning{ true };
    // Declared last, so that the flags and the counter are initialised before run() starts to use
    // them.
    std::thread thread;
};

/** Writes every parameter the editor, the preset reader and MIDI learn can write. */
void writeEveryScalar (ThudcraftAudioProcessor& processor, juce::Random& random)
{
    // Draws from 0 up to 1, so each line below reads as a width and an offset: 24 * unit() - 12
    // spans -12 to 12.
    const auto unit = [&] { return random.nextFloat(); };

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        auto* layer = &processor.layer (index);
        auto& p = layer->params;
        // One draw in eight is 0, so mute and solo are each set about an eighth of the time.
        p.mute = random.nextInt (8) == 0;
        p.solo = random.nextInt (8) == 0;
        p.gainDb = -24.0f * unit();
        p.pan = 2.0f * unit() - 1.0f;
        p.pitch = 24.0f * unit() - 12.0f;
        p.fine = 200.0f * unit() - 100.0f;
        p.keyTrack = random.nextBool();
        p.rootNote = random.nextInt (128);
        p.rootDetected = random.nextBool();
        p.delayMs = 20.0f * unit();
        p.phase = random.nextBool();
        // Where all three are drawn as times they keep their order: start up to 10 ms, marker 50
        // to 100 ms, end 100 to 400 ms. The end can still lie beyond the sample, as the shortest
        // one lasts 100 ms.
        p.sampleStartMs = 10.0f * unit();
        p.sampleEndMs = random.nextBool() ? -1.0f : 100.0f + 300.0f * unit();
        p.sustainMarkerMs = random.nextBool() ? -1.0f : 50.0f + 50.0f * unit();
        p.pitchEngine = random.nextInt (numPitchEngineTypes);

        auto& e = p.envelope;
        // The offset of 1 keeps every stage between 1 and 201 ms, so none is ever zero.
        for (auto* ms : { &e.attackMs, &e.decayMs, &e.sustainMs, &e.releaseMs, &e.tailMs })
            *ms = 1.0f + 200.0f * unit();
        for (auto* level : { &e.attackLevel, &e.decayLevel, &e.sustainLevel, &e.releaseLevel })
            *level = unit();
        for (auto* shape : { &e.attackShape, &e.decayShape, &e.sustainShape, &e.releaseShape, &e.tailShape })
            *shape = 2.0f * unit() - 1.0f;
        // Stays within 0.02 to 0.98, clear of both 0 and 1.
        for (auto* bias : { &e.attackBias, &e.decayBias, &e.sustainBias, &e.releaseBias, &e.tailBias })
            *bias = 0.02f + 0.96f * unit();
    }

    auto& m = processor.masterParams();
    m.volumeDb = -20.0f * unit();
    m.pitchSemi = 4.0f * unit() - 2.0f;
    m.fineCents = 200.0f * unit() - 100.0f;
    m.pan = 2.0f * unit() - 1.0f;
    m.pogoAmount = 0.4f * unit() - 0.2f;
    m.stretchRatio = 0.5f + 1.5f * unit();
    m.stretchSplitMs = 50.0f + 750.0f * unit();
    processor.loopOnHold().loopOnHold = random.nextBool();
    processor.loopOnHold().loopBpm = 60.0f + 200.0f * unit();
    processor.sidechainTrigger().sidechainEnabled = random.nextBool();
    // MIDI channels count from 1 and nextInt (16) gives 0 to 15, hence the added one; notes run
    // from 0 to 127 and need none.
    processor.sidechainTrigger().sidechainChannel = 1 + random.nextInt (16);
    processor.sidechainTrigger().sidechainNote = random.nextInt (128);
    processor.interruptFade() = 500.0f * unit();
}

// Makes one kind of edit to one random slot. A move may draw the slot's own position as its
// target, and the default case writes every parameter index whatever effect the slot holds.
void editChain (FxChain& chain, juce::Random& random)
{
    const auto slot = random.nextInt (FxChain::numSlots);

    switch (random.nextInt (5))
    {
        case 0: chain.setSlotType (slot, random.nextInt (numEffectTypes)); break;
        case 1: chain.setSlotEnabled (slot, random.nextBool()); break;
        case 2: chain.setSlotMix (slot, random.nextFloat()); break;
        case 3: chain.moveSlot (slot, random.nextInt (FxChain::numSlots)); break;
        default:
            for (int p = 0; p < maxEffectParameters; ++p)
                chain.setSlotParameter (slot, p, random.nextFloat());
    }
}

/** What the editor reads while the audio runs; stale values are fine, torn ones are not. */
void readLikeTheEditor (ThudcraftAudioProcessor& processor)
{
    // The meter's take races the audio thread's raise; the last block's peaks are read beside it.
    const auto meter = processor.getMasterSection().takeMeterPeaks();
    const auto lastBlock = processor.getMasterSection().lastBlockPeaks();
    float sum =
        meter.left + meter.right + lastBlock.left + lastBlock.right + (processor.getMasterSection().hasClipped() ? 1.0f : 0.0f);

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        const auto& layer = processor.layer (index);
        sum += (float) layer.voiceA.active + (float) layer.voiceB.active + (float) layer.voiceA.position;
    }

    // A NaN or an infinity in any term carries through to the sum, so one check covers all the
    // values read above.
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (Concurrency, MessageThreadEditsWhileTheAudioThreadRenders)
{
    test::TempFolder folder;
    juce::Array<juce::File> samples;

    // The files differ in pitch, length and channel count, from 40 Hz, 0.1 s and mono to 130 Hz,
    // 0.25 s and stereo, so a load during playback can change all three.
    for (int i = 0; i < 4; ++i)
        samples.add (test::writeWav (folder.file ("kick" + juce::String (i) + ".wav"),
                                     test::sine (40.0 + 30.0 * i, 0.1 + 0.05 * i, rate, 0.6f, 1 + i % 2), rate));

    ThudcraftAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    for (int index = 0; index < Layer::numLayers; ++index)
        ASSERT_TRUE (processor.layer (index).loadSample (samples[0], processor.getFormatManager()));

    // Written before the first edit, so case 2 applies the same starting kick each time, however
    // far the edits have moved from it.
    const auto preset = folder.file ("kick.tcpreset");
    ASSERT_TRUE (StateDocument::writePresetFile (preset, processor.kick(), {}, test::withoutKnobs));

    juce::Random random (99);
    AudioThread audio (processor);
    long operations = 0;
    const auto start = juce::Time::getMillisecondCounter();
    // The counter is unsigned, so the difference stays right even if it wraps during the test.
    const auto elapsedMs = [start] { return juce::Time::getMillisecondCounter() - start; };

    // Several seconds and enough edits of every kind, however slow a sanitizer makes each one.
    while ((elapsedMs() < 4000 || operations < minOperations) && elapsedMs() < 300000)
    {
        auto& layer = processor.layer (random.nextInt (Layer::numLayers));

        // Draws 5 to 7 all reach the default, so three turns in eight rewrite the scalars. Case 4
        // acts on only a tenth of its turns, about five times in 400 operations.
        switch (random.nextInt (8))
        {
            case 0: layer.loadSample (samples[random.nextInt (samples.size())], processor.getFormatManager()); break;
            case 1: layer.clearSample(); break;
            case 2: test::readPresetFile (processor, preset).applyTo (processor.masterParams()); break;
            case 3: editChain (random.nextBool() ? layer.chain : processor.masterFxChain(), random); break;
            case 4:
                if (random.nextInt (10) == 0)
                    random.nextBool() ? processor.startPreview (samples[1]) : processor.stopPreview();
                break;
            default: writeEveryScalar (processor, random); break;
        }

        readLikeTheEditor (processor);
        ++operations;
    }

    // Joined before the checks, so the flag and the block count are final when they are read.
    audio.stop();
    EXPECT_TRUE (audio.saneOutput);
    EXPECT_GT (audio.blocks, 100) << "the audio thread must have rendered alongside";
    // The loop also ends after five minutes, even with too few operations done; that case fails
    // here.
    EXPECT_GE (operations, minOperations);
}
} // namespace
