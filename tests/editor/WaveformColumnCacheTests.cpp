/*
 * Checks the minimum and maximum columns that a waveform is drawn from, and the cache that holds
 * them. The computation is compared with a deliberately simple reference, `plainColumns`, over
 * lengths that divide evenly, leave a remainder or fall short of the column count. The cache is
 * then sent a fixed sequence of requests, and its compute counter tells a stored answer from a new
 * one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor/WaveformColumnCache.h"
#include "support/TestAudio.h"

namespace
{
using Column = WaveformColumnCache::Column;

/** The columns computed the plain way: column j spans samples [j * run, (j + 1) * run) of the
    first channel, run = length / columns (at least 1), and its extremes start from 0. */
std::vector<Column> plainColumns (const juce::AudioBuffer<float>& audio, int columns)
{
    const auto n = audio.getNumSamples();
    // Integer division leaves the tail out: 2500 samples in 800 columns give runs of 3, so 2400
    // are covered and the last 100 ignored. With 300 samples the division gives 0, which is raised
    // to 1; columns 300 to 799 then have no samples and stay at 0.
    const auto run = std::max (n / columns, 1);
    std::vector<Column> result ((size_t) columns);

    for (int j = 0; j < columns; ++j)
        for (int i = j * run; i < std::min ((j + 1) * run, n); ++i)
        {
            result[(size_t) j].minimum = std::min (result[(size_t) j].minimum, audio.getSample (0, i));
            result[(size_t) j].maximum = std::max (result[(size_t) j].maximum, audio.getSample (0, i));
        }

    return result;
}

TEST (WaveformColumnCache, ColumnsAreTheExtremesOfEqualRunsOfTheFirstChannel)
{
    constexpr unsigned seed = 23;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);

    const struct
    {
        const char* name;
        int length, columns;
    } cases[] = {
        { "a second at 48 kHz, 800 columns", 48000, 800 },
        { "the same, 501 columns", 48000, 501 },
        { "a run of one sample", 800, 800 },
        { "fewer samples than columns", 300, 800 },
        { "a remainder left out", 2500, 800 },
        { "one column", 999, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A second channel, louder than the first, must not show.
        auto audio = test::noise (seed, 2, c.length, 0.8f);
        // The gain goes to channel 1 alone, so a computation that mixed or scanned both channels
        // would find different extremes.
        audio.applyGain (1, 0, c.length, 1.2f);
        const auto columns = WaveformColumnCache::computeColumns (audio, c.columns);
        const auto expected = plainColumns (audio, c.columns);

        // Fatal on a mismatch, because the loop below indexes both vectors by the same j.
        ASSERT_EQ (columns.size(), expected.size());
        for (size_t j = 0; j < columns.size(); ++j)
        {
            // Exact equality is fair here: an extreme is a sample picked out, or 0, with no
            // arithmetic that could round.
            ASSERT_EQ (columns[j].minimum, expected[j].minimum) << "column " << j;
            ASSERT_EQ (columns[j].maximum, expected[j].maximum) << "column " << j;
        }
    }

    // No samples, and then no channels either: both give an empty result instead of 800 flat
    // columns.
    EXPECT_TRUE (WaveformColumnCache::computeColumns (juce::AudioBuffer<float> (1, 0), 800).empty());
    EXPECT_TRUE (WaveformColumnCache::computeColumns (juce::AudioBuffer<float>(), 800).empty());
}

TEST (WaveformColumnCache, KeepsTheColumnsUntilTheVersionOrTheColumnCountChanges)
{
    const auto first = test::sine (100.0, 0.1, 48000.0);
    const auto second = test::constant (-0.25f, 0.1, 48000.0);

    const struct
    {
        const juce::AudioBuffer<float>& audio;
        std::uint64_t version;
        int columns;
        // Depends on the requests before it, so the order of this table matters.
        bool computed;
    } requests[] = {
        { first, 1, 800, true },  { first, 1, 800, false }, { first, 1, 400, true },
        { first, 1, 400, false }, { second, 2, 400, true }, { second, 2, 400, false },
        { second, 2, 800, true }, { first, 1, 800, true }, // an earlier key is not kept
    };

    WaveformColumnCache cache;

    for (size_t i = 0; i < std::size (requests); ++i)
    {
        const auto& r = requests[i];
        SCOPED_TRACE (::testing::Message() << "request " << i);
        // The counter runs on over the whole sequence, so the difference shows what this one
        // request cost.
        const auto before = cache.getComputeCount();
        const auto& columns = cache.columnsFor (r.audio, r.version, r.columns);

        EXPECT_EQ (cache.getComputeCount() - before, r.computed ? 1 : 0);
        EXPECT_EQ (columns.size(), (size_t) r.columns);
        // The constant has -0.25 as its minimum. The sine starts at 0 and rises through its first
        // 6 or 12 samples, so its first column has 0. A stale result would show the other value.
        EXPECT_EQ (columns.front().minimum, r.version == 2 ? -0.25f : 0.0f) << "the columns of the sample asked for";
    }
}
} // namespace
