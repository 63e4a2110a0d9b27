#include <gtest/gtest.h>

#include "engine/ChannelFifo.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

/** A pitch engine that passes audio through unchanged (or withholds it) and records how the
    voice drives it. */
class RecordingPitchEngine final : public IPitchEngine
{
public:
    void prepare (double, int numChannels) override
    {
        queue.setNumChannels (numChannels);
        queue.reserve (1 << 16);
    }

    void reset() override { queue.clear(); }
    void setPitchSemitones (float semitones) override { lastPitch = semitones; }

    void push (const float* const* input, int numFrames) override
    {
        ++pushes;
        const auto silent = std::all_of (input[0], input[0] + numFrames, [] (float x) { return x == 0.0f; });
        silentPushes += silent ? 1 : 0;

        if (!withhold)
            for (int c = 0; c < queue.getNumChannels(); ++c)
                queue.append (c, input[c], numFrames);
    }

    int available() override { return queue.framesAvailable(); }
    int retrieve (float* const* output, int numFrames) override { return queue.retrieve (output, numFrames); }
    int getLatencySamples() override { return latency; }

    bool preroll (const float* const* input, int numFrames) override
    {
        ++prerolls;
        prerollFrames = numFrames;
        firstPrerollSample = input[0][0];
        return true;
    }

    int latency = 0;
    bool withhold = false;
    int pushes = 0, silentPushes = 0, prerolls = 0, prerollFrames = 0;
    float firstPrerollSample = -1.0f, lastPitch = 0.0f;

private:
    ChannelFifo queue;
};

/** Installs recording engines of one type in both voices of a layer and selects that type. */
std::pair<RecordingPitchEngine*, RecordingPitchEngine*> installRecorders (test::Rig& rig, int layerIndex, int type)
{
    auto& layer = rig.layer (layerIndex);
    auto a = std::make_unique<RecordingPitchEngine>();
    auto b = std::make_unique<RecordingPitchEngine>();
    auto result = std::make_pair (a.get(), b.get());
    a->prepare (rig.hostRate, 2);
    b->prepare (rig.hostRate, 2);
    layer.voiceA.engines.engines[(size_t) type] = std::move (a);
    layer.voiceB.engines.engines[(size_t) type] = std::move (b);
    layer.params.pitchEngine = type;
    layer.params.pitch = 3.0f; // a pitch change, so the voice does not bypass its engine
    return result;
}

juce::AudioBuffer<float> ramp (int length)
{
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, 0.1f + 0.8f * (float) i / (float) length);
    return audio;
}

TEST (VoiceDriving, AnEngineThatWithholdsOutputGetsABoundedNumberOfChunks)
{
    // The voice asks for one frame at a time, so the bound is the same at every block size.
    constexpr int chunkLimit = 32;

    for (const auto blockSize : { 64, 256, 1024 })
    {
        SCOPED_TRACE (blockSize);
        test::Rig rig (rate, blockSize);
        rig.load (0, test::constant (0.5f, 2.0, rate), rate);
        auto* engine = installRecorders (rig, 0, rubberBandEngine).first;
        engine->withhold = true;

        rig.noteOn();
        const auto out = rig.render (blockSize);
        EXPECT_EQ (engine->pushes, chunkLimit);
        EXPECT_EQ (test::peak (out, 0), 0.0f);
        EXPECT_FALSE (rig.layer (0).voiceA.active); // an engine with nothing to give ends the voice
    }
}

TEST (VoiceDriving, SilenceIsPushedAfterTheEndUntilTheFlushRunsOut)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1000.0 / rate, rate), rate);
    rig.layer (0).params.sampleEndMs = 1000.0f; // the envelope outlasts the sample
    auto* engine = installRecorders (rig, 0, soundTouchEngine).first;

    rig.noteOn();
    const auto out = rig.renderSeconds (0.5);

    // The flush countdown of 256 + 0.15 s = 6871 frames lasts 27 silent chunks of 256.
    EXPECT_EQ (engine->silentPushes, 27);
    EXPECT_FALSE (rig.layer (0).voiceA.active);
    EXPECT_NEAR (test::lastAbove (out, 0, 0.0f), 998, 1);
}

TEST (VoiceDriving, PrerollReadsTheLatencyFromTheStartOncePerNote)
{
    struct Case
    {
        int latency, expectedFrames;
    };

    for (const auto c : { Case{ 300, 300 }, Case{ 1000000, 256 + 22050 } })
    {
        SCOPED_TRACE (c.latency);
        test::Rig rig;
        const auto sample = ramp (44100);
        rig.load (0, sample, rate);
        auto* engine = installRecorders (rig, 0, granularEngine).first;
        engine->latency = c.latency;

        rig.noteOn();
        const auto out = rig.render (128);
        EXPECT_EQ (engine->prerolls, 1);
        EXPECT_EQ (engine->prerollFrames, c.expectedFrames);
        EXPECT_FLOAT_EQ (engine->firstPrerollSample, sample.getSample (0, 0));
        // The pre-rolled frames are consumed: what is heard starts after them.
        EXPECT_NEAR (out.getSample (0, 100), sample.getSample (0, c.expectedFrames + 100), 1.0e-5f);
    }
}

TEST (VoiceDriving, PitchIsRefreshedEveryBlockButTheEngineOnlyAtNoteStart)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 2.0, rate), rate);
    rig.layer (0).params.keyTrack = false;
    auto* first = installRecorders (rig, 0, rubberBandEngine).first;
    auto* other = installRecorders (rig, 0, soundTouchEngine).first;
    rig.layer (0).params.pitchEngine = rubberBandEngine;

    rig.noteOn();
    rig.render (64);
    EXPECT_FLOAT_EQ (first->lastPitch, 3.0f);

    rig.layer (0).params.fine = 50.0f;
    rig.processor.masterParams().pitchSemi = -1.0f;
    rig.processor.masterParams().fineCents = -20.0f;
    rig.layer (0).params.pitchEngine = soundTouchEngine;
    rig.render (64);
    EXPECT_FLOAT_EQ (first->lastPitch, 3.0f + 0.5f - 1.2f);
    EXPECT_EQ (rig.layer (0).voiceA.engines.currentType, rubberBandEngine);
    EXPECT_EQ (other->pushes, 0);

    rig.noteOn(); // the new note starts on voice B's set, now with the new type
    rig.render (64);
    EXPECT_EQ (rig.layer (0).voiceA.engines.currentType, soundTouchEngine);
}

TEST (VoiceDriving, ResetVoicesStopsEverythingAtOnce)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn();
    rig.render (640);
    rig.noteOn();
    rig.render (640);
    ASSERT_TRUE (rig.layer (0).voiceA.active && rig.layer (0).voiceB.active);

    rig.layer (0).resetVoices();
    EXPECT_FALSE (rig.layer (0).voiceA.active);
    EXPECT_FALSE (rig.layer (0).voiceB.active);
    EXPECT_TRUE (rig.layer (0).envelope.isIdle());
    EXPECT_EQ (rig.layer (0).envelope.getLevel(), 0.0f);
    EXPECT_EQ (rig.layer (0).voiceA.engines.passthrough->available(), 0);
    EXPECT_EQ (test::peak (rig.render (640), 0), 0.0f);

    // The next note starts from silence again.
    rig.noteOn();
    EXPECT_EQ (rig.render (64).getSample (0, 0), 0.0f);
}
} // namespace

namespace
{
/** A falling tone with a click on top: a kick's shape for every engine to chew on. */
juce::AudioBuffer<float> fallingKick()
{
    return test::fallingKick ({ 80.0, 0.5, 0.6f, 9000.0f, 3, 1, 0.4f }, rate);
}

/** Plays note 60 twice on a rig of 512-frame blocks, 1.5 s apart, and returns how far the second
    kick strays from the first: the largest difference against the first's peak, in dB. */
float secondKickAgainstFirstDb (test::Rig& rig)
{
    const auto kickFrames = (int) (1.5 * rate) / rig.blockSize * rig.blockSize;
    rig.noteOn (60);
    const auto first = rig.render (kickFrames);
    rig.noteOn (60);
    const auto second = rig.render (kickFrames);

    float largest = 0.0f;
    for (int i = 0; i < kickFrames; ++i)
        largest = std::max (largest, std::abs (first.getSample (0, i) - second.getSample (0, i)));

    return juce::Decibels::gainToDecibels (largest / test::peak (first, 0), -400.0f);
}

TEST (VoiceDriving, TheSameNotePlayedAgainGivesTheSameKick)
{
    constexpr int block = 512;

    // Live, a note cannot wait for a new Rubber Band stretcher: that engine is only reset there,
    // which leaves traces of the last note, and plays its notes rendered ahead instead.
    for (const auto offline : { true, false })
        for (int engine = 0; engine < numPitchEngineTypes; ++engine)
            for (const auto semitones : { -12.0f, 7.0f })
                for (const auto envelopeOutlastsSample : { false, true })
                {
                    if (!offline && engine == rubberBandEngine)
                        continue;

                    SCOPED_TRACE ((pitchEngineName (engine) + ", " + juce::String (semitones) + " st"
                                   + (envelopeOutlastsSample ? ", the engine runs dry first" : "")
                                   + (offline ? ", offline" : ", live"))
                                      .toStdString());
                    test::Rig rig (rate, block);
                    rig.processor.setNonRealtime (offline);
                    rig.load (0, fallingKick(), rate);
                    rig.layer (0).params.keyTrack = false;
                    rig.layer (0).params.pitchEngine = engine;
                    rig.layer (0).params.pitch = semitones;

                    if (envelopeOutlastsSample)
                        rig.layer (0).params.sampleEndMs = 1200.0f;

                    EXPECT_LT (secondKickAgainstFirstDb (rig), -90.0f);
                }
}

TEST (VoiceDriving, AfterTheLastVoiceEndsTheLayersEffectsStartTheNextNoteClear)
{
    // Each effect keeps state (envelopes, filter memories, delay lines) that stops where the
    // layer's last voice ended: a frozen compressor or transient shaper would meet the next kick
    // mid-release, a delay would play the last kick's echoes into it.
    constexpr int block = 512;

    for (int type = distortionEffect; type <= limiterEffect; ++type)
    {
        SCOPED_TRACE (effectTypeName (type).toStdString());
        test::Rig rig (rate, block);
        rig.load (0, fallingKick(), rate);
        rig.layer (0).params.sampleEndMs = 300.0f; // ends while the effects still hold the kick
        auto& chain = rig.layer (0).chain;
        chain.setSlotType (0, type);
        chain.setSlotEnabled (0, true);
        chain.setSlotMix (0, 1.0f);

        EXPECT_LT (secondKickAgainstFirstDb (rig), -90.0f);
    }
}
} // namespace
