#pragma once

#include <juce_core/juce_core.h>

/** What a chain slot holds, in the order of the slot menu. */
enum EffectType : int
{
    emptyEffect = 0,
    distortionEffect = 1,
    filterEffect = 2,
    bitcrusherEffect = 3,
    compressorEffect = 4,
    transientShaperEffect = 5,
    delayEffect = 6,
    reverbEffect = 7,
    limiterEffect = 8
};

constexpr int numEffectTypes = 9;
constexpr int maxEffectParameters = 6;

/** Whether a value names one of the eight effects (not the empty slot). */
[[nodiscard]] constexpr bool isEffect (int type) noexcept
{
    return type >= distortionEffect && type <= limiterEffect;
}

/** The number of parameters a type uses; 0 for the empty slot and unknown values. */
[[nodiscard]] constexpr int effectParameterCount (int type) noexcept
{
    constexpr int counts[numEffectTypes] = { 0, 3, 3, 2, 5, 2, 2, 3, 2 };
    return type >= 0 && type < numEffectTypes ? counts[type] : 0;
}

/** The name the slot menu shows for a type, or an empty string for an unknown value. */
[[nodiscard]] inline juce::String effectTypeName (int type)
{
    static const char* const names[numEffectTypes] = { "-- Empty --", "Distortion", "Filter", "Bitcrusher", "Compressor",
                                                       "Transient Shaper", "Delay", "Reverb", "Limiter" };
    return type >= 0 && type < numEffectTypes ? juce::String (names[type]) : juce::String();
}
