#include <gtest/gtest.h>

#include <cmath>

#include "engine/MasterStretch.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int blockFrames = 512;

/** Two bursts of a decaying tone with a long silence between them, as a layer's echo would
    come back after the kick has died away; at rest (when allowed) only through the silence. */
class BurstSource final : public MasterStretch::Source
{
public:
    BurstSource (int gapFrames, bool mayRestInGap) : gap (gapFrames), mayRest (mayRestInGap) {}

    void renderSource (float* left, float* right, int numFrames) noexcept override
    {
        for (int i = 0; i < numFrames; ++i, ++position)
        {
            left[i] = burstAt (position) + burstAt (position - burstFrames - gap);
            right[i] = 0.5f * left[i];
        }
    }

    [[nodiscard]] bool isSourceAtRest() const noexcept override
    {
        return mayRest && position > burstFrames && position < burstFrames + gap;
    }

    static constexpr int burstFrames = 8000;

private:
    static float burstAt (int64_t frame) noexcept
    {
        if (frame < 0 || frame >= burstFrames)
            return 0.0f;

        const auto t = (double) frame / rate;
        return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 120.0 * t) * std::exp (-20.0 * t));
    }

    const int gap;
    const bool mayRest;
    int64_t position = 0;
};

/** How the stretcher runs: in line, or on its thread, which the audio thread gives the time it
    would have in real time after every block from `waitFromBlock` on (before it, the thread is
    held, as a starved thread would stand). */
struct Running
{
    bool onThread = false;
    int waitFromBlock = 0;
    int blockFrames = 512;
    int restartsBefore = 0; // notes played on the thread before this one, each cut short
};

juce::AudioBuffer<float> stretch (float ratio, int gapFrames, bool mayRest, int numFrames, const Running& running = {})
{
    juce::ScopedNoDenormals noDenormals; // as the processor renders
    MasterStretch masterStretch;
    masterStretch.prepare (rate, running.onThread || running.restartsBefore > 0);
    juce::AudioBuffer<float> output (2, numFrames);

    for (int note = 0; note < running.restartsBefore; ++note)
    {
        BurstSource earlier (gapFrames, mayRest);
        masterStretch.restart (true);
        masterStretch.render (output.getWritePointer (0), output.getWritePointer (1), 4 * blockFrames, ratio, 50.0f, earlier);
    }

    BurstSource source (gapFrames, mayRest);
    masterStretch.restart (running.onThread);
    masterStretch.holdThread (running.waitFromBlock > 0);

    for (int start = 0, block = 0; start < numFrames; start += running.blockFrames, ++block)
    {
        const auto n = std::min (running.blockFrames, numFrames - start);
        masterStretch.render (output.getWritePointer (0, start), output.getWritePointer (1, start), n, ratio, 50.0f, source);

        if (running.onThread && block + 1 >= running.waitFromBlock)
        {
            masterStretch.holdThread (false);
            EXPECT_TRUE (masterStretch.waitUntilCaughtUp (10000));
        }
    }

    return output;
}

TEST (MasterStretch, IdlingThroughSilenceChangesNoFrame)
{
    struct Case
    {
        float ratio;
        double gapSeconds;
    };

    const Case cases[] = { { 0.6f, 0.6 }, { 1.25f, 0.6 }, { 2.0f, 0.4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("ratio " + juce::String (c.ratio) + ", gap " + juce::String (c.gapSeconds) + " s");
        const auto gap = (int) (c.gapSeconds * rate);
        const auto secondBurst = (int) ((BurstSource::burstFrames + gap) * c.ratio);
        const auto length = secondBurst + (int) (BurstSource::burstFrames * c.ratio) + 8192;
        const auto stretched = stretch (c.ratio, gap, false, length);
        const auto idled = stretch (c.ratio, gap, true, length);

        EXPECT_GT (test::peak (stretched, 0, secondBurst), 0.01f);
        EXPECT_TRUE (test::identical (idled, stretched));

        // On its thread, given its time, the stretcher gives the same frames, idling included.
        const Running onThread{ true, 0, 64 };
        EXPECT_TRUE (test::identical (stretch (c.ratio, gap, true, length, onThread), stretched));
    }
}

TEST (MasterStretch, AfterNotesOnTheThreadAnOfflineNoteIsStretchedAsOnAFreshStretcher)
{
    // Leaving the thread waits for it, so nothing it still had to do reaches the offline note.
    // A reset leaves Rubber Band a trace of earlier notes far below any sound (about -112 dB
    // here), as it always has; -100 dB allows for that and catches any frame of theirs.
    const auto length = (int) (1.5 * rate);
    const Running afterLiveNotes{ false, 0, 512, 3 };
    const auto fresh = stretch (1.25f, 0, false, length);
    const auto offline = stretch (1.25f, 0, false, length, afterLiveNotes);
    float largest = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            largest = std::max (largest, std::abs (offline.getSample (c, i) - fresh.getSample (c, i)));

    EXPECT_LT (juce::Decibels::gainToDecibels (largest / test::peak (fresh, 0), -400.0f), -100.0f);
}

TEST (MasterStretch, AThreadThatFallsBehindLeavesSilenceAndTheKickInTime)
{
    constexpr float ratio = 1.25f;
    const auto length = (int) (1.2 * rate);
    const auto reference = stretch (ratio, 0, false, length);

    // The stretcher's thread stands still for the first 0.3 s, then has its time.
    constexpr int block = 64;
    const Running starved{ true, (int) (0.3 * rate) / block, block };
    const auto played = stretch (ratio, 0, false, length, starved);

    const auto fadeEnd = (int) ((0.05 + MasterStretch::crossfadeSeconds) * rate);
    int silent = 0, other = 0;

    for (int i = fadeEnd; i < length; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto sample = played.getSample (c, i);
            silent += sample == 0.0f && reference.getSample (c, i) != 0.0f ? 1 : 0;
            other += sample != 0.0f && sample != reference.getSample (c, i) ? 1 : 0;
        }

    EXPECT_EQ (other, 0) << "every frame is the kick's own or silence: nothing shifted in time";
    EXPECT_GT (silent, 0);

    const auto lastQuarter = length * 3 / 4;
    for (int c = 0; c < 2; ++c)
        for (int i = lastQuarter; i < length; ++i)
            ASSERT_EQ (played.getSample (c, i), reference.getSample (c, i)) << "frame " << i << ": caught up again";
}
} // namespace
