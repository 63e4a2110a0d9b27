/*
 * Checks that queued audio comes out complete and in order, and that a note is routed past pitch
 * shifting when its pitch is unchanged. Ramps serve as signals, so a sample's value tells its
 * channel and position and a lost, repeated or swapped frame shows up as a wrong number. The queue
 * is tested first, then the engine that passes input through, then the set that chooses between
 * that engine and a shifting one.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "engine/ChannelFifo.h"
#include "engine/pitch/PassthroughPitchEngine.h"
#include "engine/pitch/PitchEngineSet.h"

namespace
{
std::vector<float> ramp (int length, float from = 0.0f)
{
    std::vector<float> values ((size_t) length);
    std::iota (values.begin(), values.end(), from);
    return values;
}

TEST (ChannelFifo, RetrieveReturnsOnlyWhatIsQueued)
{
    ChannelFifo fifo;
    fifo.setNumChannels (2);
    const auto left = ramp (100), right = ramp (100, 1000.0f);
    fifo.append (0, left.data(), 100);
    fifo.append (1, right.data(), 100);

    // Room for 300 frames against 100 queued: the first retrieve must return 100 and the second 0,
    // not pad the request.
    std::vector<float> outL (300), outR (300);
    float* out[] = { outL.data(), outR.data() };

    EXPECT_EQ (fifo.retrieve (out, 300), 100);
    EXPECT_EQ (outL[99], 99.0f);
    EXPECT_EQ (outR[0], 1000.0f);
    EXPECT_EQ (fifo.retrieve (out, 300), 0);
    EXPECT_EQ (fifo.framesAvailable(), 0);
}

TEST (ChannelFifo, KeepsOrderAcrossCompaction)
{
    // Writing faster than reading drives the read index past the compaction threshold many times.
    constexpr int total = 40000;
    ChannelFifo fifo;
    fifo.setNumChannels (1);
    const auto values = ramp (total);
    std::vector<float> out (500);
    float* channels[] = { out.data() };

    int written = 0, read = 0;
    while (read < total)
    {
        // Each pass adds 700 frames and takes 500, so the backlog grows by 200; once all 40000 are
        // written, chunk is 0 and the rest drains.
        const auto chunk = std::min (700, total - written);
        fifo.append (0, values.data() + written, chunk);
        written += chunk;

        const auto got = fifo.retrieve (channels, 500);
        // Without this stop, an empty retrieve would leave read unchanged and the loop would never
        // end.
        ASSERT_GT (got, 0);
        for (int i = 0; i < got; ++i)
            ASSERT_EQ (out[(size_t) i], (float) (read + i));

        read += got;
    }

    EXPECT_EQ (fifo.framesAvailable(), 0);
}

TEST (ChannelFifo, CountsFramesInTheShortestChannel)
{
    ChannelFifo fifo;
    EXPECT_EQ (fifo.framesAvailable(), 0);
    EXPECT_EQ (fifo.framesAvailableInAllChannels(), 0);

    fifo.setNumChannels (2);
    const auto values = ramp (10);
    fifo.append (0, values.data(), 10);
    fifo.append (1, values.data(), 4);
    // With 10 and 4 frames queued, this count follows the first channel; only 4 frames are
    // complete across both.
    EXPECT_EQ (fifo.framesAvailable(), 10);
    EXPECT_EQ (fifo.framesAvailableInAllChannels(), 4);
}

TEST (PassthroughPitchEngine, QueuesInputUnchangedUntilReset)
{
    PassthroughPitchEngine engine;
    EXPECT_EQ (engine.available(), 0); // before prepare nothing is queued

    engine.prepare (44100.0, 2);
    const auto left = ramp (256), right = ramp (256, -256.0f);
    const float* input[] = { left.data(), right.data() };
    engine.push (input, 256);
    // An empty push must add nothing, and the pitch set next must not alter the samples.
    engine.push (input, 0);
    engine.setPitchSemitones (7.0f);
    EXPECT_EQ (engine.available(), 256);

    std::vector<float> outL (256), outR (256);
    float* output[] = { outL.data(), outR.data() };
    ASSERT_EQ (engine.retrieve (output, 256), 256);
    EXPECT_EQ (outL, left);
    EXPECT_EQ (outR, right);

    // The queue was just emptied, so it is refilled to give reset something to discard.
    engine.push (input, 256);
    engine.reset();
    EXPECT_EQ (engine.available(), 0);
}

TEST (PitchEngineSet, BypassesOnlyWhenThePitchIsUnchanged)
{
    struct Case
    {
        float semitones;
        bool bypass;
    };

    for (const auto c :
         { Case{ 0.0f, true }, Case{ 0.00005f, true }, Case{ -0.00005f, true }, Case{ 0.0002f, false }, Case{ -12.0f, false } })
    {
        SCOPED_TRACE (c.semitones);
        PitchEngineSet set;
        set.startNote (rubberBandEngine, c.semitones);
        // The requested type is recorded even when bypassed; only active() switches to the
        // passthrough engine.
        EXPECT_EQ (set.bypass, c.bypass);
        EXPECT_EQ (set.currentType, rubberBandEngine);
        EXPECT_EQ (set.active() == set.passthrough.get(), c.bypass);
    }
}

TEST (PitchEngineSet, OutOfRangeTypesAreClamped)
{
    PitchEngineSet set;
    set.startNote (7, 1.0f);
    EXPECT_EQ (set.currentType, granularEngine);
    set.startNote (-2, 1.0f);
    EXPECT_EQ (set.currentType, rubberBandEngine);
}
} // namespace
