#pragma once

#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

class FuzzKick;
class ThudcraftAudioProcessor;

/** Fuzz target: the bytes are a preset file in the kick's library, loaded through the preset
    files into its processor ("%LibraryPath%" sample paths resolve to the library's kicks).
    Afterwards every number the processor would store in a preset must be finite, and a note
    rendered through it must be finite throughout. */
namespace PresetReaderFuzz
{
/** Runs one input; returns what went wrong, or an empty string. */
[[nodiscard]] juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size);

/** The first number of the processor's preset document that is NaN or infinite, or empty. */
[[nodiscard]] juce::String findNonFiniteStoredNumber (ThudcraftAudioProcessor& processor);
} // namespace PresetReaderFuzz
