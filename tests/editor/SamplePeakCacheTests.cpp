/*
 * Checks how an audio file is reduced to forty peaks and that they are kept. The first test calls
 * the static readPeaks, which reads the file each time; the second goes through a cache object,
 * which keeps the first result for a path. Both write their own files to a temporary folder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/SamplePeakCache.h"
#include "library/LibraryTestSupport.h"
#include "support/TestAudio.h"

namespace
{
constexpr double fileRate = 44100.0;
// Exact in binary, so the peaks can be compared without a tolerance.
constexpr float level = 0.5f;

// endFrame is exclusive, lastChunk inclusive: frames 0 up to 12000 in chunks of 600 fill chunks 0
// to 19.
struct PeakCase
{
    const char* name;
    int channels, frames;
    int levelChannel;
    float value;
    int firstFrame, endFrame;  // where the channel holds the value; silence elsewhere
    int firstChunk, lastChunk; // the chunks whose peak is the level; 0 elsewhere
};

juce::AudioBuffer<float> levelBetween (const PeakCase& c)
{
    juce::AudioBuffer<float> audio (c.channels, c.frames);
    audio.clear();

    for (int i = c.firstFrame; i < c.endFrame; ++i)
        audio.setSample (c.levelChannel, i, c.value);

    return audio;
}

TEST (SamplePeakCache, EachOfTheFortyPeaksIsTheLoudestFrameOfItsChunkOnEitherChannel)
{
    // 24000 frames make 40 chunks of 600; 24010 leave the last chunk 610.
    const PeakCase cases[] = {
        { "loud first half", 1, 24000, 0, level, 0, 12000, 0, 19 },
        { "negative levels on the right channel only", 2, 24000, 1, -level, 12000, 24000, 20, 39 },
        { "the last chunk takes the rest", 1, 24010, 0, level, 24005, 24010, 39, 39 },
        { "fewer frames than peaks: one a chunk, the rest empty", 1, 10, 0, level, 0, 10, 0, 9 },
    };

    test::TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = test::writeWav (folder.file (juce::String (c.name) + ".wav"), levelBetween (c), fileRate);

        std::vector<float> expected ((size_t) SamplePeakCache::numPeaks, 0.0f);
        // A level of -0.5 is expected as 0.5 too, since a peak is a magnitude. With 24010 frames
        // the last chunk starts at 39 * 600 = 23400, and the loud frames from 24005 on count only
        // if it runs to the end of the file.
        for (int j = c.firstChunk; j <= c.lastChunk; ++j)
            expected[(size_t) j] = level;

        EXPECT_EQ (SamplePeakCache::readPeaks (file), expected);
    }
}

TEST (SamplePeakCache, AFileIsReadOnceAndOneWithoutAudioHasNoPeaks)
{
    test::TempFolder folder;
    const PeakCase loud{ "loud", 1, 4000, 0, level, 0, 4000, 0, 39 };
    const auto file = test::writeWav (folder.file ("kick.wav"), levelBetween (loud), fileRate);
    SamplePeakCache cache;

    const auto first = cache.getPeaks (file.getFullPathName());
    ASSERT_EQ (first, std::vector<float> ((size_t) SamplePeakCache::numPeaks, level));

    test::writeWav (file, test::silence (1, 4000), fileRate);
    EXPECT_EQ (cache.getPeaks (file.getFullPathName()), first) << "kept from the first reading";
    // Shows that the file did change and that only the cache kept the old peaks.
    EXPECT_NE (SamplePeakCache::readPeaks (file), first);

    test::writeBytes (folder.file ("broken.wav"), "no audio in here");
    test::writeWav (folder.file ("empty.wav"), juce::AudioBuffer<float> (1, 0), fileRate);

    for (const auto* name : { "broken.wav", "empty.wav", "absent.wav" })
    {
        SCOPED_TRACE (name);
        // An empty list, not the forty zeros that a silent file gives.
        EXPECT_TRUE (cache.getPeaks (folder.file (name).getFullPathName()).empty());
    }

    EXPECT_TRUE (cache.getPeaks ("relative/kick.wav").empty());
}
} // namespace
