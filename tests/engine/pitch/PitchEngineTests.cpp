#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/pitch/GranularPitchEngine.h"
#include "engine/pitch/RubberBandPitchEngine.h"
#include "engine/pitch/SpectralPitchEngine.h"
#include "engine/pitch/SoundTouchPitchEngine.h"
#include "support/AllocationCounter.h"
#include "support/EngineRun.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int chunk = 256;

struct EngineKind
{
    const char* name;
    std::function<std::unique_ptr<IPitchEngine>()> make;
    double maxCentsError;
};

/** Every engine a layer can select. The granular engine is allowed more pitch error: grains
    re-aligned in the time domain wobble the phase a little at every grain boundary. */
std::vector<EngineKind> allEngines()
{
    return {
        { "RubberBand", [] { return std::make_unique<RubberBandPitchEngine>(); }, 2.0 },
        { "Spectral", [] { return std::make_unique<SpectralPitchEngine>(); }, 2.0 },
        { "SoundTouch", [] { return std::make_unique<SoundTouchPitchEngine>(); }, 2.0 },
        { "Granular", [] { return std::make_unique<GranularPitchEngine>(); }, 5.0 },
    };
}

TEST (PitchEngines, ShiftPitchAccuratelyWithoutChangingLength)
{
    const auto input = test::sine (220.0, 2.0, rate, 0.5f, 2);

    for (const auto& kind : allEngines())
    {
        for (float semitones : { -12.0f, -5.0f, 7.0f, 12.0f })
        {
            SCOPED_TRACE (::testing::Message() << kind.name << " at " << semitones << " semitones");
            auto engine = kind.make();
            engine->prepare (rate, 2);
            engine->reset();
            engine->setPitchSemitones (semitones);
            const auto output = test::runThroughEngine (*engine, input);

            // One second of the steady middle, counted by zero crossings.
            const auto expected = 220.0 * std::pow (2.0, semitones / 12.0);
            const auto measured = test::zeroCrossingFrequency (output, 0, (int) (0.5 * rate), (int) rate, rate);
            EXPECT_LT (std::abs (test::cents (measured, expected)), kind.maxCentsError) << "measured " << measured << " Hz";
            EXPECT_NEAR (test::rms (output, 1, (int) (0.5 * rate), (int) rate), 0.5f / std::sqrt (2.0f), 0.1f);

            // Nothing is stretched: what comes out lags what went in by the latency only.
            const auto missing = input.getNumSamples() - output.getNumSamples();
            EXPECT_GE (missing, 0);
            EXPECT_LT (missing, (int) (0.25 * rate));
        }
    }
}

TEST (PitchEngines, ShiftByFractionsOfASemitoneAsAccurately)
{
    // Pitches between semitones, as fine tune, key tracking and the master pitch add up to: every
    // engine keeps the same accuracy there as on whole semitones, up to the two-octave limits.
    const auto input = test::sine (220.0, 2.0, rate, 0.5f, 2);

    for (const auto& kind : allEngines())
    {
        for (float semitones : { -23.9f, -17.77f, -0.37f, 0.51f, 13.13f, 23.9f })
        {
            SCOPED_TRACE (::testing::Message() << kind.name << " at " << semitones << " semitones");
            auto engine = kind.make();
            engine->prepare (rate, 2);
            engine->setPitchSemitones (semitones);
            const auto output = test::runThroughEngine (*engine, input);

            const auto expected = 220.0 * std::pow (2.0, semitones / 12.0);
            const auto measured = test::zeroCrossingFrequency (output, 0, (int) (0.5 * rate), (int) rate, rate);
            EXPECT_LT (std::abs (test::cents (measured, expected)), kind.maxCentsError) << "measured " << measured << " Hz";
        }
    }
}

TEST (PitchEngines, BeforePrepareEverythingDoesNothing)
{
    for (const auto& kind : allEngines())
    {
        SCOPED_TRACE (kind.name);
        auto engine = kind.make();
        std::vector<float> left (chunk, 0.5f), right (chunk, 0.5f);
        const float* in[] = { left.data(), right.data() };
        float* out[] = { left.data(), right.data() };

        engine->setPitchSemitones (5.0f);
        engine->push (in, chunk);
        engine->reset();
        EXPECT_EQ (engine->available(), 0);
        EXPECT_EQ (engine->retrieve (out, chunk), 0);
    }
}

TEST (PitchEngines, ResetForgetsAudioInFlight)
{
    const auto input = test::sine (220.0, 1.0, rate, 0.5f, 2);
    const auto silence = test::constant (0.0f, 1.0, rate, 2);

    for (const auto& kind : allEngines())
    {
        SCOPED_TRACE (kind.name);
        auto engine = kind.make();
        engine->prepare (rate, 2);
        engine->setPitchSemitones (3.0f);
        test::runThroughEngine (*engine, input);
        engine->reset();
        EXPECT_EQ (engine->available(), 0);
        EXPECT_LT (test::peak (test::runThroughEngine (*engine, silence), 0), 1.0e-4f);
    }
}

TEST (PitchEngines, SteadyStateNeitherAllocatesNorFrees)
{
    const auto input = test::sine (220.0, 1.0, rate, 0.5f, 2);

    for (const auto& kind : allEngines())
    {
        SCOPED_TRACE (kind.name);
        auto engine = kind.make();
        engine->prepare (rate, 2);

        std::vector<float> left (chunk), right (chunk);
        float* out[] = { left.data(), right.data() };

        // A note that resets the engine and sets its pitch every block, as a voice does, gliding
        // as while the pitch knob turns.
        constexpr float glidePerBlock = 0.01f;
        auto playNote = [&] (float semitones)
        {
            engine->reset();
            engine->setPitchSemitones (semitones);

            for (int start = 0; start + chunk <= input.getNumSamples(); start += chunk)
            {
                const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
                engine->setPitchSemitones (semitones + glidePerBlock * (float) start / chunk);
                engine->push (in, chunk);
                engine->retrieve (out, std::min (chunk, engine->available()));
            }
        };

        // The first notes may grow buffers and queues; they keep their storage.
        constexpr float firstPitch = -7.0f;
        playNote (firstPitch);
        playNote (3.0f);

        ScopedAllocationCounter counter;
        playNote (firstPitch);
        playNote (3.0f);
        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_EQ (counter.frees(), 0);
    }
}

TEST (PitchEngines, PitchChangesEveryBlockNeitherAllocateNorFree)
{
    // After prepare and one ordinary note, nothing on the audio path may touch the heap: not a
    // note start (reset, a new pitch, the pre-roll), not a pitch that jumps anywhere within two
    // octaves every block (the pitch knob turned, key tracking at note start), and not pushes and
    // retrieves of any block size a host may use, at any host rate.
    constexpr unsigned seed = 20240611;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);

    constexpr int maxBlock = 4096;
    constexpr float maxSemitones = 24.0f;
    constexpr int notes = 4;
    constexpr int blocksPerNote = 24;
    const int blockSizes[] = { 1, 2, 7, 64, 255, 256, 257, 1000, 2048, 4095, maxBlock };

    const double hostRates[] = { 44100.0, 96000.0, 192000.0 };
    constexpr double highestRate = 192000.0;

    // A steady tone under noise, so every engine has peaks to track and transients to handle;
    // long enough for every note's blocks and pre-roll at the highest rate.
    const auto length = notes * blocksPerNote * maxBlock + (notes + 1) * (int) highestRate;
    auto input = test::noise (seed, 2, length, 0.2f);
    const auto tone = test::sine (110.0, (double) length / rate, rate, 0.5f, 2);
    for (int c = 0; c < 2; ++c)
        input.addFrom (c, 0, tone, c, 0, length);

    for (const auto hostRate : hostRates)
    {
        for (const auto& kind : allEngines())
        {
            SCOPED_TRACE (::testing::Message() << kind.name << " at " << hostRate << " Hz");
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> pitch (-maxSemitones, maxSemitones);
            std::uniform_int_distribution<size_t> blockIndex (0, std::size (blockSizes) - 1);

            auto engine = kind.make();
            engine->prepare (hostRate, 2);

            // Output room for everything any block can leave queued.
            juce::AudioBuffer<float> output (2, 16 * maxBlock);
            float* out[] = { output.getWritePointer (0), output.getWritePointer (1) };
            int position = 0;

            const auto feed = [&] (int frames)
            {
                const float* in[] = { input.getReadPointer (0, position), input.getReadPointer (1, position) };
                engine->push (in, frames);
                position += frames;
                const auto ready = engine->available();
                ASSERT_LE (ready, output.getNumSamples());
                engine->retrieve (out, ready);
            };

            const auto startNote = [&]
            {
                engine->reset();
                engine->setPitchSemitones (pitch (random));

                if (const auto latency = engine->getLatencySamples(); latency > 0)
                {
                    const float* in[] = { input.getReadPointer (0, position), input.getReadPointer (1, position) };
                    engine->preroll (in, latency);
                    position += latency;
                }
            };

            // One ordinary note: one pitch, the voice's chunks of 256 frames, half a second.
            engine->reset();
            engine->setPitchSemitones (5.0f);
            for (int i = 0; i < (int) (0.5 * hostRate) / chunk; ++i)
                feed (chunk);
            position = 0;

            ScopedAllocationCounter counter;

            for (int note = 0; note < notes; ++note)
            {
                startNote();

                for (int block = 0; block < blocksPerNote; ++block)
                {
                    engine->setPitchSemitones (pitch (random));
                    feed (blockSizes[blockIndex (random)]);
                }
            }

            EXPECT_EQ (counter.allocations(), 0);
            EXPECT_EQ (counter.frees(), 0);
        }
    }
}

TEST (PitchEngines, SpectralEngineLinesUpWithThePreRoll)
{
    SpectralPitchEngine engine;
    engine.prepare (rate, 2);
    engine.reset();
    engine.setPitchSemitones (5.0f);

    const auto latency = engine.getLatencySamples();
    ASSERT_GT (latency, 0);

    // A click at the very start of the sound, then silence.
    juce::AudioBuffer<float> sound (2, latency + 8192);
    sound.clear();
    sound.setSample (0, 0, 1.0f);
    sound.setSample (1, 0, 1.0f);

    const float* prerolled[] = { sound.getReadPointer (0), sound.getReadPointer (1) };
    EXPECT_TRUE (engine.preroll (prerolled, latency));

    juce::AudioBuffer<float> rest (2, 8192);
    for (int c = 0; c < 2; ++c)
        rest.copyFrom (c, 0, sound, c, latency, 8192);

    const auto output = test::runThroughEngine (engine, rest);
    int peakAt = 0;
    for (int i = 1; i < output.getNumSamples(); ++i)
        if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, peakAt)))
            peakAt = i;

    EXPECT_LT (peakAt, (int) (0.001 * rate)) << "latency " << latency;
}

TEST (PitchEngines, GranularEngineTakesLongPushesInRunsOf4096)
{
    // A deterministic engine gives the same output for one push of 5000 frames as for pushes
    // of 4096 and 904, and that output is all there at once.
    const auto input = test::sine (330.0, 5000.0 / rate, rate, 0.5f, 2);
    auto render = [&] (std::initializer_list<int> pushes)
    {
        GranularPitchEngine engine;
        engine.prepare (rate, 2);
        engine.setPitchSemitones (7.0f);
        int start = 0;
        for (int n : pushes)
        {
            const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
            engine.push (in, n);
            start += n;
        }

        EXPECT_EQ (engine.available(), 5000);
        juce::AudioBuffer<float> out (2, 5000);
        float* outs[] = { out.getWritePointer (0), out.getWritePointer (1) };
        engine.retrieve (outs, 5000);
        return out;
    };

    const auto whole = render ({ 5000 });
    const auto split = render ({ 4096, 904 });
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (whole.getSample (0, i), split.getSample (0, i)) << "at " << i;
}
} // namespace
