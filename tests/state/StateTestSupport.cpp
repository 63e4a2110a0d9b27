/*
 * Compares and measures audio files and readies processors and paths for tests. Both audio helpers
 * read through test::readAudioFile and take a rate that is not positive as an unreadable file. The
 * path helpers give back the file they were passed, so a call can sit inside another expression.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace statetest
{
juce::String compareWavFiles (const juce::File& a, const juce::File& b)
{
    const auto da = test::readAudioFile (a), db = test::readAudioFile (b);

    if (da.rate <= 0.0 || db.rate <= 0.0)
        return "cannot read " + (da.rate <= 0.0 ? a : b).getFullPathName();

    // Layout and rate are settled before samples; the rate needs its own test because
    // test::identical sees only the buffers.
    if (da.samples.getNumSamples() != db.samples.getNumSamples() || da.samples.getNumChannels() != db.samples.getNumChannels()
        || da.rate != db.rate)
        return "formats differ: " + juce::String (da.samples.getNumSamples()) + " vs " + juce::String (db.samples.getNumSamples())
               + " frames";

    if (const auto same = test::identical (da.samples, db.samples); !same)
        return same.message();

    return {};
}

float peakOf (const juce::File& file)
{
    const auto audio = test::readAudioFile (file);
    // No magnitude is negative, so -1 keeps an unreadable file apart from a silent one, which
    // gives 0.
    return audio.rate > 0.0 ? audio.samples.getMagnitude (0, audio.samples.getNumSamples()) : -1.0f;
}

void prepare (ThudcraftAudioProcessor& processor, double rate, int blockSize)
{
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

juce::File writeText (const juce::File& file, const juce::String& text)
{
    // EXPECT_TRUE records a failure without stopping, so the file is returned even then.
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}
juce::File makeParent (const juce::File& file)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    return file;
}
} // namespace statetest
