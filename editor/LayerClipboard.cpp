/*
 * Keeps one layer as text shared by the whole process; a paste parses that text into a copy of the
 * kick, which replaces the processor's kick only once the layer has been applied.
 */
#include "LayerClipboard.h"

#include "../state/GuardedXmlParser.h"
#include "../state/StateDocument.h"

namespace
{
juce::String& copiedLayer()
{
    static juce::String text;
    return text;
}
} // namespace

namespace LayerClipboard
{
void copy (const ThudcraftAudioProcessor& processor, int layerIndex)
{
    copiedLayer() = StateDocument::createLayerDocument (processor.kick().layers[(size_t) layerIndex])->toString();
}

bool holdsLayer()
{
    return copiedLayer().isNotEmpty();
}

bool pasteInto (ThudcraftAudioProcessor& processor, int layerIndex)
{
    const auto document = GuardedXmlParser::parse (copiedLayer());

    if (document == nullptr)
        return false;

    // Taken before setKick, so that kickReplaced gets the values from before the paste.
    const auto parametersBefore = processor.getHostParameters().snapshot();

    auto kick = processor.kick();

    if (!StateDocument::applyLayerDocument (*document, kick.layers[(size_t) layerIndex], processor.getFormatManager()))
        return false;

    processor.setKick (kick);
    processor.kickReplaced (parametersBefore);
    return true;
}
} // namespace LayerClipboard
