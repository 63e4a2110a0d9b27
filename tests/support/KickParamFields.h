#pragma once

#include <vector>

#include "engine/KickParamIds.h"
#include "engine/LayerParams.h"
#include "engine/MasterParams.h"

/** Reading a described parameter from the fields that hold it, so that tests can run over the
    whole descriptor table. */
namespace test
{
/** A layer parameter's current value; flags read as 0 or 1. */
[[nodiscard]] double layerParamValue (const LayerParams& params, LayerParamId param);

/** A master knob's current value. */
[[nodiscard]] double masterParamValue (const MasterParams& params, MasterParamId param);

/** The envelope parameters, which the state reader clamps to their ranges. */
[[nodiscard]] std::vector<LayerParamId> envelopeParamIds();
} // namespace test
