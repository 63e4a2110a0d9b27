/*
 * Maps target names to run functions through one table that lives until the process ends, so
 * pointers from find() stay valid. runFile() loads a whole file and passes its bytes to the chosen
 * function. An unreadable file is reported as text, just like a finding.
 */
#include "FuzzTargets.h"

#include "LibraryFilesFuzz.h"
#include "PresetReaderFuzz.h"
#include "RenderCommandFuzz.h"
#include "SampleLoaderFuzz.h"

namespace FuzzTargets
{
const std::array<Target, 4>& all()
{
    static const std::array<Target, 4> targets{ { { "preset_reader", PresetReaderFuzz::run },
                                                  { "sample_loader", SampleLoaderFuzz::run },
                                                  { "library_files", LibraryFilesFuzz::run },
                                                  { "render_command", RenderCommandFuzz::run } } };
    return targets;
}

const Target* find (const juce::String& name)
{
    for (const auto& target : all())
        if (name == target.name)
            return &target;

    return nullptr;
}

juce::String runFile (const Target& target, FuzzKick& kick, const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (!file.loadFileAsData (bytes))
        return "cannot read " + file.getFullPathName();

    // An empty file arrives as size zero, possibly with null data.
    return target.run (kick, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
}
} // namespace FuzzTargets
