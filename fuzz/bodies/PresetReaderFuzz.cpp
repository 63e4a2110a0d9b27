/*
 * Loads the input as a preset, then judges the processor by what it would save and what it plays.
 * run() restores the shared kick, writes the bytes into the library's presets folder and loads
 * that file. It then searches a newly made state document for non-finite numbers and renders a
 * note; the first problem ends the input.
 */
#include "PresetReaderFuzz.h"

#include <cmath>

#include "FuzzAudio.h"
#include "FuzzKick.h"
#include "files/LibraryFolder.h"
#include "state/PresetFiles.h"
#include "state/StateDocument.h"

namespace PresetReaderFuzz
{
namespace
{
constexpr double renderSeconds = 0.1;

juce::String findNonFiniteAttribute (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);
        const auto text = element.getAttributeValue (i);
        const auto lower = text.toLowerCase();

        // The words are searched for as well, since a parser that gives up on such text may return
        // 0, which is finite. The file attribute is exempt because a path may well contain these
        // letters, as in "infra.wav".
        if (name != "file" && (!std::isfinite (text.getDoubleValue()) || lower.contains ("nan") || lower.contains ("inf")))
            return element.getTagName() + " " + name + "=\"" + text + "\"";
    }

    for (const auto* child : element.getChildIterator())
        if (auto problem = findNonFiniteAttribute (*child); problem.isNotEmpty())
            return problem;

    return {};
}
} // namespace

juce::String findNonFiniteStoredNumber (ThudcraftAudioProcessor& processor)
{
    const auto document = StateDocument::createDocument (processor.kick(), juce::File());
    return findNonFiniteAttribute (*document);
}

juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size)
{
    if (!kick.reset())
        return "the kick cannot be restored";

    auto& processor = kick.getProcessor();
    const auto preset = kick.getLibrary().getChildFile (LibraryFolder::presetsFolderName).getChildFile ("fuzz.tcpreset");

    if (!FuzzScratch::writeBytes (preset, data, size))
        return "cannot write the preset";

    PresetFiles presets (processor, kick.getSession());

    // The file exists, so false is a problem whatever the bytes are: even a malformed preset has
    // to count as loaded.
    if (!presets.loadPreset (preset))
        return "an existing preset file was not loaded";

    if (auto problem = findNonFiniteStoredNumber (processor); problem.isNotEmpty())
        return "after reading the preset, " + problem;

    return FuzzAudio::renderNote (processor, (int) (renderSeconds * FuzzAudio::hostRate));
}
} // namespace PresetReaderFuzz
