#pragma once

#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

/** Checks of whole buffers, asserted with EXPECT_TRUE or ASSERT_TRUE; a failure names the first
    sample that breaks the check. */
namespace test
{
/** Whether two buffers have as many channels and samples and every sample of one equals (==) the
    same sample of the other: the check where an algorithm is exact. */
::testing::AssertionResult identical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected);

/** Whether every sample is finite and smaller in magnitude than bound (by default any finite
    value passes). */
::testing::AssertionResult allFinite (const juce::AudioBuffer<float>& audio,
                                      float bound = std::numeric_limits<float>::infinity());

/** The same for channels held as vectors of samples. */
::testing::AssertionResult allFinite (const std::vector<std::vector<float>>& channels,
                                      float bound = std::numeric_limits<float>::infinity());
} // namespace test
