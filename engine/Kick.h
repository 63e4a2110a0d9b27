#pragma once

#include <array>
#include <unordered_set>

#include "../effects/FxChainParams.h"
#include "KickLayer.h"
#include "KickMasterSettings.h"
#include "KickPlaySettings.h"

/** The whole kick as one value: five layers (sample, settings, chain), the master knobs and
    chain, and the settings that shape how it plays. Copying shares the loaded samples; two kicks
    are equal when every layer shares the same samples and every setting is the same. The
    processor gives its kick as a value (ThudcraftAudioProcessor::kick) and takes one
    (setKick); the state document, the presets, the host state and the undo history read and
    write this value. */
struct Kick
{
    static constexpr int numLayers = 5;

    std::array<KickLayer, numLayers> layers;
    KickMasterSettings master;
    FxChainParams masterChain;
    KickPlaySettings play;

    bool operator== (const Kick& other) const
    {
        return layers == other.layers && master == other.master && masterChain == other.masterChain && play == other.play;
    }

    bool operator!= (const Kick& other) const { return !operator== (other); }

    /** The memory the kick holds that is not yet counted: the value itself and every sample not
        in counted, which it adds there, so that a sample shared by many layers or kicks counts
        once. */
    [[nodiscard]] std::size_t bytesHeld (std::unordered_set<const LayerSample*>& counted) const;
};
