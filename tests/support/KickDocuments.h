#pragma once

#include "engine/ThudcraftAudioProcessor.h"
#include "state/MasterKnobs.h"
#include "state/StateDocument.h"

/** The state document read into a processor as a preset load does (its kick, the document read
    over it, handed back with setKick), for tests that read documents straight into a processor. */
namespace test
{
/** Applies a parsed document to the processor's kick; returns the master knobs it read. */
MasterKnobs applyDocument (ThudcraftAudioProcessor& processor, const juce::XmlElement& root, const juce::File& library = {});

/** Reads a preset file into the processor's kick; returns the master knobs the kick then has
    (the defaults for a file that holds no document). */
MasterKnobs readPresetFile (ThudcraftAudioProcessor& processor, const juce::File& file, const juce::File& library = {});

/** The processor's kick with other master knobs (the output volume stays). */
[[nodiscard]] Kick kickWithKnobs (const ThudcraftAudioProcessor& processor, const MasterKnobs& knobs);

/** Document parts: only the layers and the master chain. */
constexpr StateDocument::Parts withoutKnobs{ true, false };

/** Document parts: only the layers. */
constexpr StateDocument::Parts layersOnly{ false, false };
} // namespace test
