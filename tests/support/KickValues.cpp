/*
 * Fills a kick with predictable values away from the defaults, so that a setting lost on a round
 * trip shows up as a difference. Described layer parameters get a value computed from their range,
 * while markers, master and play settings are written by hand. The layer index or a seed varies
 * the numbers, so that layers mixed up with each other show too.
 */
#include "KickValues.h"

#include "effects/EffectType.h"
#include "engine/KickParamInfo.h"

namespace test
{
namespace
{
/** A value between a parameter's ends, different for each layer. */
template <typename T>
T insideRange (LayerParamId id, int layer)
{
    const auto& info = getKickParamInfo (id);
    // For a range of 0 to 10, layer 0 gets 3.1 and layer 1 gets 3.8.
    const auto value = info.minimum + (0.31 + 0.07 * layer) * (info.maximum - info.minimum);

    if constexpr (std::is_same_v<T, bool>)
        return info.defaultValue == 0.0;
    else if constexpr (std::is_same_v<T, int>)
        return (int) std::lround (value) == (int) info.defaultValue ? (int) info.minimum : (int) std::lround (value);
    else
        return (float) value;
}

void changeChain (FxChainParams& chain, int seed)
{
    for (size_t slot = 0; slot < (size_t) FxChainParams::numSlots; ++slot)
    {
        // The remainder is below numEffectTypes - 1, so the type runs from 1 to numEffectTypes - 1
        // and is never 0.
        chain.types[slot] = (int) (1 + (slot + (size_t) seed) % (size_t) (numEffectTypes - 1));
        chain.enabled[slot] = slot % 2 == 0;
        chain.mix[slot] = 0.25f + 0.1f * (float) slot;

        for (size_t p = 0; p < (size_t) maxEffectParameters; ++p)
            chain.params[slot][p] = 0.1f * (float) (p + 1) + 0.01f * (float) seed;
    }
}
} // namespace

void changeEveryStoredSetting (Kick& kick)
{
    for (int index = 0; index < Kick::numLayers; ++index)
    {
        auto& layer = kick.layers[(size_t) index];
        // The walk takes two settings objects; the same one is passed twice and the second field
        // ignored. Fields without an id are skipped.
        KickFields::forEachLayerField (layer.settings, layer.settings,
                                       [index] (const std::optional<LayerParamId>& id, auto& field, auto&)
                                       {
                                           using T = std::decay_t<decltype (field)>;
                                           if (id.has_value())
                                               field = insideRange<T> (*id, index);
                                       });
        layer.settings.rootDetected = false;
        layer.settings.sampleStartMs = 3.0f + (float) index;
        layer.settings.sampleEndMs = 250.0f + (float) index;
        // The markers stay in order: layer 0 has start 3 ms, sustain 120 ms and end 250 ms.
        layer.settings.sustainMarkerMs = 120.0f + (float) index;
        changeChain (layer.chain, index);
    }

    auto& master = kick.master;
    master.volumeDb = -7.5f;
    master.pitchSemi = 2.0f;
    master.fineCents = -15.0f;
    master.pan = 0.25f;
    master.pogoAmount = 0.05f;
    master.stretchRatio = 1.25f;
    master.stretchSplitMs = 180.0f;
    changeChain (kick.masterChain, 7);

    auto& play = kick.play;
    play.loopOnHold = true;
    play.loopBpm = 128.0f;
    play.interruptFadeMs = 40.0f;
    play.sidechainEnabled = true;
    play.sidechainChannel = 3;
    play.sidechainNote = 37;
}
} // namespace test
