#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/LockProbe.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

/** A processor that makes pitch engines and effects on first need, as the plug-in does, with
    its layers' samples loaded on the message thread. */
class FirstNeedKick : public ::testing::Test
{
protected:
    FirstNeedKick()
    {
        processor.prepareOnFirstNeed();
        processor.setPlayConfigDetails (0, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    void load (int layerIndex, int engineType)
    {
        auto& layer = processor.layer (layerIndex);
        const auto file =
            test::writeWav (folder.file ("kick" + juce::String (files++) + ".wav"), test::sine (60.0, 0.2, rate, 0.5f, 2), rate);
        layer.params.pitchEngine = engineType;
        layer.params.pitch = 3.0f; // a pitch change, so notes do not bypass the engine
        ASSERT_TRUE (layer.loadSample (file, processor.getFormatManager()));
    }

    /** One block; returns its peak, and counts what the audio thread allocated, freed or locked. */
    float block (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> out (2, blockSize);
        ScopedAllocationCounter heap;
        ScopedLockProbe probe;
        processor.processBlock (out, midi);
        allocations += heap.allocations() + heap.frees();
        locks += probe.locks();
        return out.getMagnitude (0, blockSize);
    }

    float note (int noteNumber = 60)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, (juce::uint8) 127), 0);
        auto loudest = block (midi);

        for (int b = 0; b < 80; ++b) // past the sound's end, so the voice has stopped
            loudest = std::max (loudest, block());

        return loudest;
    }

    /** How many of a layer's two voices hold an engine of a type; -1 for any type. */
    int held (int layerIndex, int engineType = -1)
    {
        int count = 0;

        for (auto* voice : { &processor.layer (layerIndex).voiceA, &processor.layer (layerIndex).voiceB })
            for (int type = 0; type < numPitchEngineTypes; ++type)
                if ((engineType < 0 || type == engineType) && voice->engines.engines[(size_t) type] != nullptr)
                    ++count;

        return count;
    }

    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    int files = 0;
    long allocations = 0, locks = 0;
};

TEST_F (FirstNeedKick, VoicesHoldTheLayersEngineTypeOnlyWhileTheLayerHoldsASample)
{
    block();

    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_EQ (held (i), 0) << "a layer without a sample cannot sound: layer " << i;

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        SCOPED_TRACE (pitchEngineName (type).toStdString());
        load (1, type); // the message thread makes the engines as it hands the sample over
        block();
        EXPECT_EQ (held (1, type), 2) << "both voices: an interrupted note fades out on its own engine";
        EXPECT_EQ (held (1), 2) << "the engines of the last type went back";
        EXPECT_EQ (held (0) + held (2) + held (3) + held (4), 0);
        EXPECT_GT (note(), 0.05f);
        EXPECT_EQ (processor.layer (1).voiceA.engines.currentType, type);
    }

    EXPECT_EQ (allocations, 0) << "engines arrive and leave without the audio thread allocating or freeing";
    EXPECT_EQ (locks, 0);

    processor.layer (1).clearSample();
    block();
    EXPECT_EQ (held (1), 0);
}

TEST_F (FirstNeedKick, ANoteWhoseEngineHasNotArrivedPlaysThroughTheEngineItsVoiceHolds)
{
    load (0, spectralEngine);
    block();

    // A type set straight into the parameter: no engine is made until the render-ahead thread
    // looks (provideEngines), so the note plays through the spectral engine, in real time.
    processor.layer (0).params.pitchEngine = rubberBandEngine;
    EXPECT_GT (note(), 0.05f);
    EXPECT_EQ (processor.layer (0).voiceA.engines.currentType, spectralEngine);
    EXPECT_EQ (allocations, 0);

    processor.layer (0).provideEngines();
    block();
    block(); // the sounding voice gives its engine back once it has ended
    EXPECT_GT (note(), 0.05f);
    EXPECT_EQ (processor.layer (0).voiceA.engines.currentType, rubberBandEngine);
    EXPECT_EQ (allocations, 0);
}

TEST_F (FirstNeedKick, AnOfflineRenderMakesTheEngineItLacks)
{
    load (0, spectralEngine);
    processor.layer (0).params.pitchEngine = granularEngine;
    processor.beginOfflineRender (false);
    EXPECT_GT (note(), 0.05f);
    processor.endOfflineRender();
    EXPECT_EQ (processor.layer (0).voiceA.engines.currentType, granularEngine);
}

TEST (EngineHandover, WhoeverExchangesAnEngineOutOwnsIt)
{
    EngineHandover handover;
    EXPECT_TRUE (handover.offer (soundTouchEngine, PitchEngineSet::makeEngine (soundTouchEngine)));
    EXPECT_TRUE (handover.offer (soundTouchEngine, PitchEngineSet::makeEngine (soundTouchEngine)));
    EXPECT_FALSE (handover.offer (soundTouchEngine, PitchEngineSet::makeEngine (soundTouchEngine))) << "one per voice";
    EXPECT_EQ (handover.offered (soundTouchEngine), 2);
    EXPECT_EQ (handover.take (granularEngine), nullptr);

    auto taken = handover.take (soundTouchEngine);
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (handover.offered (soundTouchEngine), 1);

    handover.withdrawOffersBeyond (granularEngine, 2);
    EXPECT_EQ (handover.offered (soundTouchEngine), 0) << "an offer of a type no longer wanted is taken back";

    handover.giveBack (taken);
    EXPECT_EQ (taken, nullptr);
    handover.freeReturned();
}
} // namespace
