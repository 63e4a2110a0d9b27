#pragma once

#include <array>
#include <cstdint>

#include "EffectType.h"

/** The complete settings of one five-slot chain, as parallel arrays. All zero is five empty,
    disabled slots with mix 0. */
struct FxChainParams
{
    static constexpr int numSlots = 5;

    std::array<int32_t, numSlots> types{};
    std::array<bool, numSlots> enabled{};
    std::array<float, numSlots> mix{};
    std::array<std::array<float, maxEffectParameters>, numSlots> params{};

    bool operator== (const FxChainParams& other) const noexcept
    {
        return types == other.types && enabled == other.enabled && mix == other.mix && params == other.params;
    }

    bool operator!= (const FxChainParams& other) const noexcept { return !operator== (other); }
};

/** The settings of one slot of a chain. */
struct FxSlotParams
{
    int32_t type = emptyEffect;
    bool enabled = false;
    float mix = 0.0f;
    std::array<float, maxEffectParameters> params{};

    /** Slot index of a chain's settings. */
    static FxSlotParams of (const FxChainParams& chain, int slot) noexcept
    {
        const auto i = (size_t) slot;
        return { chain.types[i], chain.enabled[i], chain.mix[i], chain.params[i] };
    }
};
