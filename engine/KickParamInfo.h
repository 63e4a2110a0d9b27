#pragma once

#include <iterator>
#include <type_traits>

#include "../effects/ParamInfo.h"
#include "KickParamIds.h"
#include "LoopOnHold.h"
#include "pitch/PitchEngineType.h"

/** The rows of the layer parameters, the master knobs and the session settings are ParamInfo
    rows (the same type as the effects' rows); the engine and the editor know them by this name. */
using KickParamInfo = ParamInfo;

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
    { "pitchEngine", "Pitch Engine", 0.0, numPitchEngineTypes - 1.0, defaultPitchEngineType, wholeStep, "", Display::choice, 0,
      &pitchEngineName },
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

constexpr double fastestLoopBpm = 999.0, defaultLoopBpm = 150.0;
constexpr double longestInterruptFadeMs = 500.0, defaultInterruptFadeMs = 150.0;
constexpr double firstMidiChannel = 1.0, lastMidiChannel = 16.0;

/** In the order of SessionParamId. */
inline constexpr KickParamInfo sessionParams[] = {
    { "loopBpm", "Loop Tempo", LoopOnHold::minTempoBpm, fastestLoopBpm, defaultLoopBpm, wholeStep, "BPM", Display::decimal, 0 },
    { "interruptFadeMs", "Interrupt Fade", 0.0, longestInterruptFadeMs, defaultInterruptFadeMs, wholeStep, "ms", Display::decimal,
      0 },
    { "sidechainChannel", "Sidechain Channel", firstMidiChannel, lastMidiChannel, lastMidiChannel, wholeStep, "",
      Display::decimal, 0 },
    { "sidechainNote", "Sidechain Note", lowestNote, highestNote, lowestNote, wholeStep, "", Display::noteName, 0 },
};

/** The loop tempos the settings panel offers, a usual span inside the tempos a kick may hold. */
constexpr double slowestOfferedLoopBpm = 60.0, fastestOfferedLoopBpm = 220.0;

static_assert (std::size (layerParams) == numLayerParams, "one row per layer parameter");
static_assert (std::size (sessionParams) == numSessionParams, "one row per session setting");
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

/** The descriptor of a sound setting kept with the session: the Loop on Hold tempo, the interrupt
    fade and the sidechain trigger. */
[[nodiscard]] constexpr const KickParamInfo& getKickParamInfo (SessionParamId param) noexcept
{
    return KickParamTable::sessionParams[(size_t) param];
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
