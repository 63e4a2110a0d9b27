/*
 * Reads state documents into a processor by taking its kick as a local copy, changing that copy
 * and handing it back whole. The processor sees no half-read kick this way.
 */
#include "KickDocuments.h"

namespace test
{
MasterKnobs applyDocument (ThudcraftAudioProcessor& processor, const juce::XmlElement& root, const juce::File& library)
{
    auto kick = processor.kick();
    const auto knobs = StateDocument::applyDocument (root, kick, processor.getFormatManager(), library);
    processor.setKick (kick);
    return knobs;
}

MasterKnobs readPresetFile (ThudcraftAudioProcessor& processor, const juce::File& file, const juce::File& library)
{
    auto kick = processor.kick();
    StateDocument::readPresetFile (file, kick, processor.getFormatManager(), library);
    processor.setKick (kick);
    return MasterKnobs::from (kick.master);
}

Kick kickWithKnobs (const ThudcraftAudioProcessor& processor, const MasterKnobs& knobs)
{
    auto kick = processor.kick();
    knobs.applyTo (kick.master);
    // Returned without setKick, so the processor itself keeps its old knobs.
    return kick;
}
} // namespace test
