/*
 * Finds parameter rows from an effect type known only at run time, where the header's templates
 * need the enum at compile time. getEffectParamInfo builds on effectParamRows and falls back to
 * one shared placeholder, so its reference is valid for any input.
 */
#include "EffectParamInfo.h"

namespace
{
// Pointer and count come from the same static array, so they agree and the view stays valid.
template <typename Param>
EffectParamRows rowsOf() noexcept
{
    return { std::data (EffectParams<Param>::rows), (int) std::size (EffectParams<Param>::rows) };
}

constexpr ParamInfo noParameter{ "", "", 0.0, 1.0, 0.0, 0.0, "", ParamInfo::Display::decimal, 0 };
} // namespace

juce::String filterResponseName (int response)
{
    static const char* const names[] = { "Lowpass", "Bandpass", "Highpass" };
    return juce::isPositiveAndBelow (response, (int) std::size (names)) ? juce::String (names[response]) : juce::String();
}

EffectParamRows effectParamRows (int type) noexcept
{
    switch (type)
    {
        case distortionEffect: return rowsOf<DistortionParam>();
        case filterEffect: return rowsOf<FilterParam>();
        case bitcrusherEffect: return rowsOf<BitcrusherParam>();
        case compressorEffect: return rowsOf<CompressorParam>();
        case transientShaperEffect: return rowsOf<TransientShaperParam>();
        case delayEffect: return rowsOf<DelayParam>();
        case reverbEffect: return rowsOf<ReverbParam>();
        case limiterEffect: return rowsOf<LimiterParam>();
        // A null pointer with count 0, so loops over the rows end at once.
        default: return {};
    }
}

const ParamInfo& getEffectParamInfo (int type, int index) noexcept
{
    const auto rows = effectParamRows (type);
    return juce::isPositiveAndBelow (index, rows.size()) ? rows[index] : noParameter;
}
