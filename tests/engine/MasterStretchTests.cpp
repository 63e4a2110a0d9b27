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

juce::AudioBuffer<float> stretch (float ratio, int gapFrames, bool mayRest, int numFrames)
{
    MasterStretch masterStretch;
    masterStretch.prepare (rate);
    BurstSource source (gapFrames, mayRest);
    juce::AudioBuffer<float> output (2, numFrames);

    for (int start = 0; start < numFrames; start += blockFrames)
    {
        const auto n = std::min (blockFrames, numFrames - start);
        masterStretch.render (output.getWritePointer (0, start), output.getWritePointer (1, start), n, ratio, 50.0f, source);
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
    }
}
} // namespace
