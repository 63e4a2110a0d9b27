#pragma once

#include <algorithm>
#include <iterator>
#include <type_traits>

#include <juce_core/juce_core.h>

#include "KickParamIds.h"
#include "pitch/PitchEngineType.h"

/** What one layer or master parameter is: its identifier, the name and unit shown for it, its
    range, default and step, and how its value is written as text. The knobs, the envelope view,
    the state reader and the engine take every range and default from here.

    The range is the one the knobs offer; where the state reader or the engine clamps a parameter,
    it clamps to this range. Numbers are doubles, as the knobs hold them; the engine's float
    fields take them converted to float. The table is constant, so the audio thread may read it.
*/
struct KickParamInfo
{
    /** How a value is written as text. */
    enum class Display
    {
        decimal,    ///< the number with decimalPlaces digits after the point, as a knob shows it: "-3.50"
        onOff,      ///< "On" for a value of one half or more, else "Off"
        noteName,   ///< a MIDI note with sharps and octave = note / 12 - 2: "C3" for 60
        pitchEngine ///< the name of a pitch engine type: "SignalSmith"
    };

    /** The field's name in LayerParams, EnvelopeParams or MasterParams, which the state document
        also uses as the attribute name. Stable: host parameter ids are built from it. */
    const char* id;
    const char* name;
    double minimum, maximum, defaultValue;

    /** The knob's interval; 0 for a parameter set by dragging, without steps. */
    double step;
    const char* unit;
    Display display;
    int decimalPlaces;

    /** The lowest and highest value as the engine's floats. */
    [[nodiscard]] constexpr float minimumFloat() const noexcept { return (float) minimum; }
    [[nodiscard]] constexpr float maximumFloat() const noexcept { return (float) maximum; }

    /** The value limited to the range, in the float precision the engine stores. */
    [[nodiscard]] constexpr float clamp (float value) const noexcept
    {
        return std::clamp (value, minimumFloat(), maximumFloat());
    }

    /** The value as text, without the unit: "-3.50", "On", "C3", "Bungee". */
    [[nodiscard]] juce::String valueToText (double value) const;
};

/** The rows of the table; read them through getKickParamInfo. */
namespace KickParamTable
{
using Display = KickParamInfo::Display;

constexpr double knobStep = 0.01;
constexpr int knobDecimals = 2;
constexpr double wholeStep = 1.0;
constexpr double noStep = 0.0;

constexpr double lowestNote = 0.0, highestNote = 127.0, middleC = 60.0;
constexpr double off = 0.0, on = 1.0;

constexpr double shortestAttackMs = 0.1, longestAttackMs = 5000.0;
constexpr double shortestStageMs = 1.0, longestStageMs = 10000.0;
constexpr int stageTimeDecimals = 1;
constexpr double bentDown = -1.0, straight = 0.0, bentUp = 1.0;
constexpr double earliestBias = 0.02, latestBias = 0.98, middleBias = 0.5;
constexpr double silent = 0.0, fullLevel = 1.0;

/** In the order of LayerParamId. */
inline constexpr KickParamInfo layerParams[] = {
    { "gainDb", "Gain", -10.0, 10.0, 0.0, knobStep, "dB", Display::decimal, knobDecimals },
    { "pan", "Pan", -1.0, 1.0, 0.0, knobStep, "", Display::decimal, knobDecimals },
    { "pitch", "Pitch", -12.0, 12.0, 0.0, knobStep, "semitones", Display::decimal, knobDecimals },
    { "fine", "Fine", -100.0, 100.0, 0.0, knobStep, "cents", Display::decimal, knobDecimals },
    { "delayMs", "Delay", 0.0, 200.0, 0.0, knobStep, "ms", Display::decimal, knobDecimals },
    { "rootNote", "Root Note", lowestNote, highestNote, middleC, wholeStep, "", Display::noteName, 0 },
    { "pitchEngine", "Pitch Engine", 0.0, numPitchEngineTypes - 1.0, defaultPitchEngineType, wholeStep, "", Display::pitchEngine,
      0 },
    { "keyTrack", "Key-Track", off, on, off, wholeStep, "", Display::onOff, 0 },
    { "phase", "Phase Invert", off, on, off, wholeStep, "", Display::onOff, 0 },
    { "mute", "Mute", off, on, off, wholeStep, "", Display::onOff, 0 },
    { "solo", "Solo", off, on, off, wholeStep, "", Display::onOff, 0 },
    { "attackMs", "Attack Time", shortestAttackMs, longestAttackMs, 15.0, noStep, "ms", Display::decimal, stageTimeDecimals },
    { "attackShape", "Attack Shape", bentDown, bentUp, straight, noStep, "", Display::decimal, knobDecimals },
    { "attackBias", "Attack Bias", earliestBias, latestBias, middleBias, noStep, "", Display::decimal, knobDecimals },
    { "attackLevel", "Attack Level", silent, fullLevel, fullLevel, noStep, "", Display::decimal, knobDecimals },
    { "decayMs", "Decay Time", shortestStageMs, longestStageMs, 150.0, noStep, "ms", Display::decimal, stageTimeDecimals },
    { "decayShape", "Decay Shape", bentDown, bentUp, straight, noStep, "", Display::decimal, knobDecimals },
    { "decayBias", "Decay Bias", earliestBias, latestBias, middleBias, noStep, "", Display::decimal, knobDecimals },
    { "decayLevel", "Decay Level", silent, fullLevel, fullLevel, noStep, "", Display::decimal, knobDecimals },
    { "sustainLevel", "Sustain Level", silent, fullLevel, fullLevel, noStep, "", Display::decimal, knobDecimals },
    { "sustainShape", "Sustain Shape", bentDown, bentUp, straight, noStep, "", Display::decimal, knobDecimals },
    { "sustainBias", "Sustain Bias", earliestBias, latestBias, middleBias, noStep, "", Display::decimal, knobDecimals },
    { "releaseMs", "Release Time", shortestStageMs, longestStageMs, 250.0, noStep, "ms", Display::decimal, stageTimeDecimals },
    { "releaseShape", "Release Shape", bentDown, bentUp, straight, noStep, "", Display::decimal, knobDecimals },
    { "releaseBias", "Release Bias", earliestBias, latestBias, middleBias, noStep, "", Display::decimal, knobDecimals },
    { "releaseLevel", "Release Level", silent, fullLevel, fullLevel, noStep, "", Display::decimal, knobDecimals },
    { "tailShape", "Tail Shape", bentDown, bentUp, straight, noStep, "", Display::decimal, knobDecimals },
    { "tailBias", "Tail Bias", earliestBias, latestBias, middleBias, noStep, "", Display::decimal, knobDecimals },
};

/** In the order of MasterParamId. */
inline constexpr KickParamInfo masterParams[] = {
    { "volumeDb", "Output Volume", -30.0, 10.0, 0.0, 0.1, "dB", Display::decimal, 1 },
    { "pitchSemi", "Pitch", -24.0, 24.0, 0.0, knobStep, "semitones", Display::decimal, knobDecimals },
    { "fineCents", "Fine", -100.0, 100.0, 0.0, knobStep, "cents", Display::decimal, knobDecimals },
    { "pan", "Pan", -1.0, 1.0, 0.0, knobStep, "", Display::decimal, knobDecimals },
    { "pogoAmount", "Pogo", -0.2, 0.2, 0.0, 0.001, "", Display::decimal, 3 },
    { "stretchRatio", "Stretch", 0.5, 2.0, 1.0, knobStep, "x", Display::decimal, knobDecimals },
    { "stretchSplitMs", "Split", 50.0, 800.0, 350.0, knobStep, "ms", Display::decimal, knobDecimals },
};

static_assert (std::size (layerParams) == numLayerParams, "one row per layer parameter");
static_assert (std::size (masterParams) == numMasterParams, "one row per master knob");
} // namespace KickParamTable

/** The descriptor of a layer parameter, the same for all five layers. */
[[nodiscard]] constexpr const KickParamInfo& getKickParamInfo (LayerParamId param) noexcept
{
    return KickParamTable::layerParams[(size_t) param];
}

/** The descriptor of a master knob. */
[[nodiscard]] constexpr const KickParamInfo& getKickParamInfo (MasterParamId param) noexcept
{
    return KickParamTable::masterParams[(size_t) param];
}

/** A parameter's default in the type of the field that holds it: float, int or bool. */
template <typename Value, typename ParamId>
[[nodiscard]] constexpr Value paramDefault (ParamId param) noexcept
{
    const auto defaultValue = getKickParamInfo (param).defaultValue;

    if constexpr (std::is_same_v<Value, bool>)
        return defaultValue >= 0.5;
    else if constexpr (std::is_integral_v<Value>)
        return (Value) (defaultValue < 0.0 ? defaultValue - 0.5 : defaultValue + 0.5);
    else
        return (Value) defaultValue;
}

/** The default of a layer parameter on one layer: the descriptor's default, except that the two
    bass layers ("Crunch/Bass" and "Sub") start with key tracking on. */
[[nodiscard]] double layerParamDefault (LayerParamId param, int layerIndex) noexcept;

/** The host parameter id of a layer parameter on one layer: "layer" + index 0..4 + "_" + id,
    for example "layer3_gainDb". */
[[nodiscard]] juce::String layerParamHostId (LayerParamId param, int layerIndex);

/** The host parameter id of a master knob: "master_" + id, for example "master_volumeDb". */
[[nodiscard]] juce::String masterParamHostId (MasterParamId param);
