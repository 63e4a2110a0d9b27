#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "LayerSample.h"

/** Reads a sample file whole for a layer, on the message thread, and refuses what no sample of a
    kick can be: a header that claims an impossible size, a file shorter than its header says,
    and values that cannot be played. */
namespace SampleFileReader
{
constexpr int maxChannels = 64;
constexpr double maxSeconds = 600.0;
constexpr juce::int64 maxValues = juce::int64 (1) << 26; // 256 MB: ten minutes of stereo at 48 kHz fit
constexpr float maxMagnitude = 1000.0f;                  // +60 dBFS

/** The whole file as a new sample, or null when it is not a regular file (it is then never
    opened), no format reads it or it holds no usable audio. */
[[nodiscard]] std::unique_ptr<LayerSample> read (const juce::File& file, juce::AudioFormatManager& formatManager);
} // namespace SampleFileReader
