#pragma once

#include "../engine/ThudcraftAudioProcessor.h"

/** Where "Copy layer" puts a layer for "Paste layer" on another row, or in another window of
    the same program: the layer as a document (StateDocument::createLayerDocument). Message
    thread only. */
namespace LayerClipboard
{
/** Keeps a copy of a layer: sample, parameters, envelope, markers and chain. */
void copy (const ThudcraftAudioProcessor& processor, int layerIndex);

/** Whether a layer was copied. */
[[nodiscard]] bool holdsLayer();

/** Puts the copied layer into a layer of the processor, keeping that row's mute and solo, and
    tells the host and the editor; false when nothing was copied. */
bool pasteInto (ThudcraftAudioProcessor& processor, int layerIndex);
} // namespace LayerClipboard
