/*
 * Turns sample-by-sample checks into googletest results that carry their own message. Each check
 * stops at the first offending sample, going through channel 0 completely before channel 1. Both
 * allFinite overloads hand their channels to one shared scan, so buffers and vectors follow the
 * same rule.
 */
#include "AudioAssertions.h"

#include <cmath>

namespace test
{
namespace
{
/** The failure for the first of count samples that is not finite or not below bound, or success. */
::testing::AssertionResult channelIsFinite (const float* samples, int count, float bound, int channel)
{
    // The bound is exclusive: with a bound of 1, a sample of exactly 1 or -1 fails. With an
    // infinite bound only NaN and infinities fail.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite (samples[i]) || std::abs (samples[i]) >= bound)
            return ::testing::AssertionFailure() << "channel " << channel << " sample " << i << " is " << samples[i];

    return ::testing::AssertionSuccess();
}
} // namespace

::testing::AssertionResult identical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    // Equal shapes must come first, since the loops below index both buffers by the size of
    // actual.
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure()
               << actual.getNumChannels() << " x " << actual.getNumSamples() << " samples instead of "
               << expected.getNumChannels() << " x " << expected.getNumSamples();

    // Under == a NaN differs even from another NaN, while 0 and -0 count as equal.
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (actual.getSample (c, i) != expected.getSample (c, i))
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << actual.getSample (c, i)
                                                     << " instead of " << expected.getSample (c, i);

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult allFinite (const juce::AudioBuffer<float>& audio, float bound)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        if (auto result = channelIsFinite (audio.getReadPointer (c), audio.getNumSamples(), bound, c); !result)
            return result;

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult allFinite (const std::vector<std::vector<float>>& channels, float bound)
{
    // An empty channel, or no channels at all, passes because there is no sample to fail.
    for (size_t c = 0; c < channels.size(); ++c)
        if (auto result = channelIsFinite (channels[c].data(), (int) channels[c].size(), bound, (int) c); !result)
            return result;

    return ::testing::AssertionSuccess();
}
} // namespace test
