#pragma once

#include <array>

#include <juce_core/juce_core.h>

#include "../engine/Layer.h"

class ThudcraftAudioProcessor;

/** RANDOM: gives every unlocked layer a sample drawn at random from the folders chosen for it
    (its random-folder entries), and resets the tone-shaping parameters and the effect chain of
    every layer that receives one. Message thread only. */
namespace RandomSamples
{
/** Per layer, 0..4: whether the layer is locked (RANDOM leaves it alone), or, as a result,
    whether it received a new sample. */
using LayerFlags = std::array<bool, Layer::numLayers>;

/** The candidate files of a layer: for each of its random-folder entries in order, the sample
    files directly in that entry's folder, in directory-iteration order. "Basic" is the layer
    folder, "(USER)" the layer's user folder, any other entry the layer folder's sub-folder of
    that name (an entry that is not a plain folder name adds nothing). An entry listed twice adds
    its files twice. Empty when no library is linked (library is the empty path). */
[[nodiscard]] juce::Array<juce::File> collectRandomCandidates (const juce::File& library, int layer);

/** Rolls every unlocked layer in order 0..4 with one random source: a layer with candidates
    in the library draws nextInt (count) and loads that candidate; a successful load resets the
    layer. Locked layers and layers without candidates draw nothing. Nothing happens when no
    library is linked (library is the empty path). The host is told of every host parameter the
    resets changed (message thread). Returns which layers received a new sample. */
LayerFlags rollRandomSamples (ThudcraftAudioProcessor& processor, const juce::File& library, const LayerFlags& locked,
                              juce::Random& random);

/** As above with a fresh, differently seeded random source. */
LayerFlags rollRandomSamples (ThudcraftAudioProcessor& processor, const juce::File& library, const LayerFlags& locked);

/** Sets gain, pan, pitch, fine and delay to 0 and every envelope stage's shape to 0 and bias to
    0.5, and empties the effect chain (published to the audio thread). Envelope times and levels,
    phase, key tracking, markers and pitch engine stay as they are. */
void resetLayerForRandom (Layer& layer);
} // namespace RandomSamples
