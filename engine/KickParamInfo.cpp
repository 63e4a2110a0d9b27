/*
 * Turns parameter values into display text, builds the ids the host knows the parameters by, and
 * supplies the key-tracking default that depends on the layer.
 */
#include "KickParamInfo.h"

namespace
{
constexpr int keyTrackingLayers[] = { 3, 4 }; // "Crunch/Bass" and "Sub"
constexpr int octaveOfNoteZero = -2;

// Needs a note of 0 or more, as the remainder indexes the table: 61 gives 61 % 12 = 1 and 61 / 12
// - 2 = 3, so "C#3", and 0 gives "C-2".
juce::String noteNameOf (int note)
{
    static const char* const pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (pitchClasses[note % 12]) + juce::String (note / 12 + octaveOfNoteZero);
}

bool tracksKeyFromTheStart (int layerIndex)
{
    return std::find (std::begin (keyTrackingLayers), std::end (keyTrackingLayers), layerIndex) != std::end (keyTrackingLayers);
}
} // namespace

juce::String KickParamInfo::valueToText (double value) const
{
    switch (display)
    {
        case Display::onOff: return value >= 0.5 ? "On" : "Off";
        // Rounding comes before limiting, and the row's range of 0 to 127 keeps noteNameOf inside
        // its table.
        case Display::noteName: return noteNameOf (juce::jlimit ((int) minimum, (int) maximum, juce::roundToInt (value)));
        case Display::pitchEngine: return pitchEngineName (juce::roundToInt (value));
        case Display::decimal: break;
    }

    // As a knob writes its value: digits after the point, or a whole number when there are none.
    return decimalPlaces > 0 ? juce::String (value, decimalPlaces) : juce::String (juce::roundToInt (value));
}

double layerParamDefault (LayerParamId param, int layerIndex) noexcept
{
    // Key tracking on layers 3 and 4 is the one departure from the table's defaults.
    if (param == LayerParamId::keyTrack && tracksKeyFromTheStart (layerIndex))
        return KickParamTable::on;

    return getKickParamInfo (param).defaultValue;
}

juce::String layerParamHostId (LayerParamId param, int layerIndex)
{
    return "layer" + juce::String (layerIndex) + "_" + getKickParamInfo (param).id;
}

juce::String masterParamHostId (MasterParamId param)
{
    return juce::String ("master_") + getKickParamInfo (param).id;
}
