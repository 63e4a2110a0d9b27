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
void copy (const Layer& layer)
{
    copiedLayer() = StateDocument::createLayerDocument (layer)->toString();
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

    const auto parametersBefore = processor.getHostParameters().snapshot();

    if (!StateDocument::applyLayerDocument (*document, processor.layer (layerIndex), processor.formatManager))
        return false;

    processor.kickReplaced (parametersBefore);
    return true;
}
} // namespace LayerClipboard
