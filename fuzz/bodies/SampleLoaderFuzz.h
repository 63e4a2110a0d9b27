#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

class FuzzKick;

/** Fuzz target: the first byte picks the file extension (.wav, .aiff, .flac or .mp3, by its value
    modulo 4) and the rest is the file, loaded into one layer of the kick.

    A failed load must leave the layer's kick in place; a successful one must hold only finite
    samples at a positive rate. Either way a note rendered through the processor must be finite
    throughout. */
namespace SampleLoaderFuzz
{
inline constexpr std::array<const char*, 4> extensions{ ".wav", ".aiff", ".flac", ".mp3" };

/** The layer the input is loaded into. */
constexpr int layerIndex = 1;

/** The extension the first byte of an input picks. */
[[nodiscard]] juce::String extensionFor (std::uint8_t selector);

/** The first byte that picks an extension (".wav" and so on). */
[[nodiscard]] std::uint8_t selectorFor (const juce::String& extension);

/** Runs one input; returns what went wrong, or an empty string. */
[[nodiscard]] juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size);
} // namespace SampleLoaderFuzz
