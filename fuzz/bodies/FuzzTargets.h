#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

class FuzzKick;

/** Every fuzz target by name, so that the fuzzers, the seed writer and the replay test share one
    list. A target's folder in fuzz/corpus and fuzz/regressions carries its name. */
namespace FuzzTargets
{
/** Runs one input with the kick the inputs of a run share; what went wrong, or empty. */
using Body = juce::String (*) (FuzzKick& kick, const std::uint8_t* data, std::size_t size);

struct Target
{
    const char* name;
    Body run;
};

/** preset_reader, sample_loader, library_files and render_command. */
[[nodiscard]] const std::array<Target, 4>& all();

/** The target of a name, or nullptr. */
[[nodiscard]] const Target* find (const juce::String& name);

/** Runs a target on a file's bytes; what went wrong, or an empty string. */
[[nodiscard]] juce::String runFile (const Target& target, FuzzKick& kick, const juce::File& file);
} // namespace FuzzTargets
