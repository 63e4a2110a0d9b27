#pragma once

#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

class FuzzKick;

/** The render_command target: the command-line renderer's arguments and the preset it reads.

    An input is the arguments, one a line, then an empty line, then the preset file's bytes. The
    words "@PRESET", "@LIB", "@OUT" and "@OUTDIR" stand for the preset, the kick's library, an
    output file and an output folder; every other path an input names is confined to a folder of
    the scratch space, so no input writes outside it. Inputs that would only cost time (the
    starter kit, ranges of more than two notes, very high rates or tiny blocks) are skipped, and so
    are arguments the program refuses to read as text (those that are not UTF-8). */
namespace RenderCommandFuzz
{
/** Runs one input; what went wrong, or empty. */
juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size);

/** An input of the form above. */
[[nodiscard]] juce::MemoryBlock makeInput (const juce::StringArray& args, const juce::String& preset);
} // namespace RenderCommandFuzz
