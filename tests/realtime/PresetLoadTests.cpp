#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "effects/EffectType.h"
#include "engine/KickRenderer.h"
#include "state/PresetFiles.h"
#include "state/StateDocument.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int hostBlock = 64;
constexpr int noteBlocks = 800; // 1.16 s

/** A falling tone with a click: every layer gets one, at its own pitch and through its own engine. */
juce::AudioBuffer<float> kickSample (double frequency)
{
    return test::fallingKick ({ frequency, 0.8, 0.7f, 9000.0f, 0, 8, 0.3f }, rate);
}

/** A preset that uses every pitch engine, effects in the layers and the master, and the stretch. */
juce::File writePreset (const test::TempFolder& folder)
{
    ThudcraftAudioProcessor author;
    author.prepareToPlay (rate, 512);

    const int engines[] = { rubberBandEngine, spectralEngine, soundTouchEngine, granularEngine, rubberBandEngine };

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        const auto file =
            test::writeWav (folder.file ("layer" + juce::String (index) + ".wav"), kickSample (50.0 + 40.0 * index), rate);
        auto& layer = author.layer (index);
        EXPECT_TRUE (layer.loadSample (file, author.getFormatManager()));
        layer.params.pitchEngine = engines[index];
        layer.params.pitch = (float) index - 2.0f;
        layer.params.gainDb = -8.0f;
    }

    author.layer (1).chain.setSlotType (0, distortionEffect);
    author.layer (2).chain.setSlotType (0, reverbEffect);
    author.layer (3).chain.setSlotType (0, delayEffect);
    author.masterFxChain().setSlotType (0, compressorEffect);
    author.masterParams().stretchRatio = 1.2f;

    const auto preset = folder.file ("Kick.tcpreset");
    const auto knobs = MasterKnobs::from (author.masterParams());
    EXPECT_TRUE (StateDocument::writePresetFile (preset, test::kickWithKnobs (author, knobs), {}));
    return preset;
}

/** The largest difference between two renders over their first length samples, where a
    shorter render counts as silent beyond its end. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
{
    float largest = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto x = i < a.getNumSamples() ? a.getSample (c, i) : 0.0f;
            const auto y = i < b.getNumSamples() ? b.getSample (c, i) : 0.0f;
            largest = std::max (largest, std::abs (x - y));
        }

    return largest;
}

/** Plays blocks of hostBlock samples on its own thread, as a host's audio callback does. On
    request it sends a note-on at the start of a block and records the blocks from there. */
class HostThread
{
public:
    explicit HostThread (ThudcraftAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~HostThread() { stop(); }

    void stop()
    {
        keepRunning = false;
        if (thread.joinable())
            thread.join();
    }

    void waitForBlocks (long count)
    {
        const auto target = blocks.load() + count;
        while (blocks.load() < target && keepRunning)
            std::this_thread::yield();
    }

    juce::AudioBuffer<float> playNote()
    {
        recording.setSize (2, noteBlocks * hostBlock);
        recordedBlocks = 0;
        noteRequested = true;

        while (recordedBlocks.load() < noteBlocks)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return recording;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, hostBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        bool recordingNote = false;

        while (keepRunning)
        {
            if (noteRequested.exchange (false))
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
                recordingNote = true;
            }

            processor.processBlock (block, midi);
            midi.clear();
            processor.waitUntilStretchCaughtUp (10000); // the time the stretch's thread has in real time

            if (recordingNote)
            {
                const auto index = recordedBlocks.load();
                for (int c = 0; c < 2; ++c)
                    recording.copyFrom (c, index * hostBlock, block, c, 0, hostBlock);
                recordingNote = index + 1 < noteBlocks;
                recordedBlocks = index + 1;
            }

            ++blocks;
        }
    }

    ThudcraftAudioProcessor& processor;
    std::atomic<bool> keepRunning{ true }, noteRequested{ false };
    std::atomic<long> blocks{ 0 };
    std::atomic<int> recordedBlocks{ 0 };
    juce::AudioBuffer<float> recording;
    std::thread thread;
};

TEST (PresetLoad, TheFirstKickAfterALoadWhileTheHostPlaysEqualsTheOfflineRender)
{
    test::TempFolder folder;
    const auto preset = writePreset (folder);
    const auto otherSample = test::writeWav (folder.file ("other.wav"), kickSample (70.0), rate);

    struct Case
    {
        const char* change;
        std::function<void (ThudcraftAudioProcessor&)> apply;
    };

    ProcessorState::SessionPart session;
    const Case cases[] = {
        { "a preset", [&] (auto& p) { PresetFiles (p, session).loadPreset (preset); } },
        { "a preset, then a sample",
          [&] (auto& p)
          {
              PresetFiles (p, session).loadPreset (preset);
              EXPECT_TRUE (p.layer (2).loadSample (otherSample, p.getFormatManager()));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        ThudcraftAudioProcessor offline;
        offline.prepareToPlay (rate, hostBlock);
        c.apply (offline);
        const auto expected = KickRenderer (offline, hostBlock).renderNote (60);
        ASSERT_GT (test::peak (expected, 0), 0.1f);

        ThudcraftAudioProcessor live;
        live.prepareToPlay (rate, hostBlock);
        HostThread host (live);
        host.waitForBlocks (100);
        c.apply (live);
        host.waitForBlocks (100);
        const auto played = host.playNote();
        host.stop();

        // The same processing of the same input: only the order of float operations may differ.
        EXPECT_LE (largestDifference (played, expected, played.getNumSamples()), 1.0e-6f);
    }
}
} // namespace
