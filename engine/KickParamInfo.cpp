/*
 * Applies the per-layer exception to the table's defaults and builds the ids hosts know parameters
 * by.
 */
#include "KickParamInfo.h"

#include <algorithm>

namespace
{
constexpr int keyTrackingLayers[] = { 3, 4 }; // "Crunch/Bass" and "Sub"
bool tracksKeyFromTheStart (int layerIndex)
{
    return std::find (std::begin (keyTrackingLayers), std::end (keyTrackingLayers), layerIndex) != std::end (keyTrackingLayers);
}
} // namespace

double layerParamDefault (LayerParamId param, int layerIndex) noexcept
{
    // keyTrack gives 1.0 on layer 3 but 0.0 on layer 0; paramDefault takes no layer and gives off
    // for both.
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
