#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "EffectType.h"
#include "ParamInfo.h"

/** The parameters of each effect type, in the order a slot stores them (its index in
    FxChainParams::params and in IEffect::setParameter). */
enum class DistortionParam : int
{
    drive,
    toneHz,
    outputDb
};

enum class FilterParam : int
{
    type,
    cutoffHz,
    resonance
};

enum class BitcrusherParam : int
{
    bitDepth,
    downsample
};

enum class CompressorParam : int
{
    thresholdDb,
    ratio,
    attackMs,
    releaseMs,
    makeupDb
};

enum class TransientShaperParam : int
{
    attackPercent,
    sustainPercent
};

enum class DelayParam : int
{
    timeMs,
    feedbackPercent
};

enum class ReverbParam : int
{
    roomSize,
    damping,
    width
};

enum class LimiterParam : int
{
    thresholdDb,
    releaseMs
};

/** The filter effect's responses, in the order of FilterParam::type's values. */
enum FilterResponse : int
{
    lowpassResponse = 0,
    bandpassResponse = 1,
    highpassResponse = 2
};

/** The name of a filter response, or an empty string for another value. */
[[nodiscard]] juce::String filterResponseName (int response);

/** The rows of the effects, one table per type in the order of its parameter enum; read them
    through getEffectParamInfo. */
namespace EffectParamTable
{
using Display = ParamInfo::Display;

constexpr double sliderStep = 0.01;
constexpr double wholeStep = 1.0;
// Fewer decimals the larger a parameter's values get: a frequency reads "4000 Hz", a resonance "0.71".
constexpr int largeDecimals = 0, mediumDecimals = 1, smallDecimals = 2;

/** The dry/wet balance every slot has, whatever its effect: 0 dry, 1 wet. */
inline constexpr ParamInfo slotMix{ "mix", "Mix", 0.0, 1.0, 1.0, sliderStep, "", Display::decimal, smallDecimals };

inline constexpr ParamInfo distortion[] = {
    { "drive", "Drive", 1.0, 40.0, 6.0, sliderStep, "x", Display::decimal, smallDecimals },
    { "toneHz", "Tone", 500.0, 18000.0, 9000.0, sliderStep, "Hz", Display::decimal, largeDecimals },
    { "outputDb", "Output", -24.0, 24.0, 0.0, sliderStep, "dB", Display::decimal, smallDecimals },
};

inline constexpr ParamInfo filter[] = {
    { "type", "Type", lowpassResponse, highpassResponse, lowpassResponse, wholeStep, "", Display::choice, 0,
      &filterResponseName },
    { "cutoffHz", "Cutoff", 20.0, 20000.0, 1000.0, sliderStep, "Hz", Display::decimal, largeDecimals },
    { "resonance", "Resonance", 0.1, 10.0, 0.707, sliderStep, "", Display::decimal, smallDecimals },
};

inline constexpr ParamInfo bitcrusher[] = {
    { "bitDepth", "Bit Depth", 1.0, 16.0, 12.0, sliderStep, "bit", Display::decimal, smallDecimals },
    // The effect rounds the factor; the slider keeps the fine step it always had.
    { "downsample", "Downsample", 1.0, 50.0, 1.0, sliderStep, "x", Display::decimal, smallDecimals },
};

inline constexpr ParamInfo compressor[] = {
    { "thresholdDb", "Threshold", -60.0, 0.0, -18.0, sliderStep, "dB", Display::decimal, smallDecimals },
    { "ratio", "Ratio", 1.0, 20.0, 4.0, sliderStep, ":1", Display::decimal, smallDecimals },
    { "attackMs", "Attack", 0.1, 200.0, 5.0, sliderStep, "ms", Display::decimal, mediumDecimals },
    { "releaseMs", "Release", 10.0, 1000.0, 120.0, sliderStep, "ms", Display::decimal, largeDecimals },
    { "makeupDb", "Makeup", 0.0, 24.0, 0.0, sliderStep, "dB", Display::decimal, smallDecimals },
};

inline constexpr ParamInfo transientShaper[] = {
    { "attackPercent", "Attack", -100.0, 100.0, 0.0, sliderStep, "%", Display::decimal, mediumDecimals },
    { "sustainPercent", "Sustain", -100.0, 100.0, 0.0, sliderStep, "%", Display::decimal, mediumDecimals },
};

inline constexpr ParamInfo delay[] = {
    { "timeMs", "Time", 1.0, 2000.0, 250.0, sliderStep, "ms", Display::decimal, largeDecimals },
    { "feedbackPercent", "Feedback", 0.0, 95.0, 30.0, sliderStep, "%", Display::decimal, smallDecimals },
};

inline constexpr ParamInfo reverb[] = {
    { "roomSize", "Room Size", 0.0, 1.0, 0.5, sliderStep, "", Display::decimal, smallDecimals },
    { "damping", "Damping", 0.0, 1.0, 0.5, sliderStep, "", Display::decimal, smallDecimals },
    { "width", "Width", 0.0, 1.0, 1.0, sliderStep, "", Display::decimal, smallDecimals },
};

inline constexpr ParamInfo limiter[] = {
    { "thresholdDb", "Threshold", -24.0, 0.0, -1.0, sliderStep, "dB", Display::decimal, smallDecimals },
    { "releaseMs", "Release", 1.0, 500.0, 50.0, sliderStep, "ms", Display::decimal, mediumDecimals },
};
} // namespace EffectParamTable

/** The effect type of a parameter enum and its rows. */
template <int effectType, const auto& table>
struct EffectParamsOf
{
    static constexpr int type = effectType;
    static constexpr const auto& rows = table;
    static_assert (std::size (table) == (size_t) effectParameterCount (effectType), "one row per parameter");
};

template <typename Param>
struct EffectParams;

// clang-format off
template <> struct EffectParams<DistortionParam> : EffectParamsOf<distortionEffect, EffectParamTable::distortion> {};
template <> struct EffectParams<FilterParam> : EffectParamsOf<filterEffect, EffectParamTable::filter> {};
template <> struct EffectParams<BitcrusherParam> : EffectParamsOf<bitcrusherEffect, EffectParamTable::bitcrusher> {};
template <> struct EffectParams<CompressorParam> : EffectParamsOf<compressorEffect, EffectParamTable::compressor> {};
template <> struct EffectParams<TransientShaperParam> : EffectParamsOf<transientShaperEffect, EffectParamTable::transientShaper> {};
template <> struct EffectParams<DelayParam> : EffectParamsOf<delayEffect, EffectParamTable::delay> {};
template <> struct EffectParams<ReverbParam> : EffectParamsOf<reverbEffect, EffectParamTable::reverb> {};
template <> struct EffectParams<LimiterParam> : EffectParamsOf<limiterEffect, EffectParamTable::limiter> {};
// clang-format on

/** The index a slot stores a parameter at. */
template <typename Param, typename = std::enable_if_t<std::is_enum_v<Param>>>
[[nodiscard]] constexpr int effectParamIndex (Param param) noexcept
{
    return (int) param;
}

/** The effect type a parameter belongs to. */
template <typename Param>
[[nodiscard]] constexpr int effectTypeOf (Param) noexcept
{
    return EffectParams<Param>::type;
}

/** The row of an effect parameter. */
template <typename Param, typename = std::enable_if_t<std::is_enum_v<Param>>>
[[nodiscard]] constexpr const ParamInfo& getEffectParamInfo (Param param) noexcept
{
    return EffectParams<Param>::rows[(size_t) param];
}

/** An effect parameter's default as the float a slot stores. */
template <typename Param>
[[nodiscard]] constexpr float effectParamDefault (Param param) noexcept
{
    return getEffectParamInfo (param).defaultFloat();
}

/** A value for an effect parameter limited to its row's range, in float. */
template <typename Param>
[[nodiscard]] constexpr float clampEffectParam (Param param, float value) noexcept
{
    return getEffectParamInfo (param).clamp (value);
}

/** The rows of one effect type, in slot order; none for the empty slot and unknown values. */
struct EffectParamRows
{
    const ParamInfo* first = nullptr;
    int count = 0;

    [[nodiscard]] const ParamInfo* begin() const noexcept { return first; }
    [[nodiscard]] const ParamInfo* end() const noexcept { return first + count; }
    [[nodiscard]] int size() const noexcept { return count; }
    [[nodiscard]] const ParamInfo& operator[] (int index) const noexcept { return first[index]; }
};

/** The rows of an effect type. */
[[nodiscard]] EffectParamRows effectParamRows (int type) noexcept;

/** The rows used to be a type of their own; the name stays for the code that uses it. */
using EffectParamInfo = ParamInfo;

/** The row of parameter index of type; an empty one (no identifier or name, range 0..1,
    default 0) for a type or index without a parameter. */
[[nodiscard]] const ParamInfo& getEffectParamInfo (int type, int index) noexcept;
