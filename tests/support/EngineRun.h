#pragma once

#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>

class IPitchEngine;

namespace test
{
/** Pushes a stereo input through a pitch engine in chunks of 256 frames, the way a voice does,
    retrieving everything after each; beforeChunk, when given, runs before each chunk with its
    first frame. A last partial chunk is left out. */
juce::AudioBuffer<float> runThroughEngine (IPitchEngine& engine, const juce::AudioBuffer<float>& input,
                                           const std::function<void (int)>& beforeChunk = {});
} // namespace test
