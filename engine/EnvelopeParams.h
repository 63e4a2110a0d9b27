#pragma once

#include "KickParamInfo.h"
#include "RelaxedAtomic.h"

/** The user settings of a layer's five-stage envelope: times in ms, levels 0..1, shapes -1..+1
    (0 = straight line) and biases 0.02..0.98 (where a stage's curve bends); their ranges and
    defaults are those of the parameter table.

    sustainMs and tailMs are derived from the sample markers at every note start. */
struct EnvelopeParams
{
    RelaxedAtomic<float> attackMs{ paramDefault<float> (LayerParamId::attackMs) };
    RelaxedAtomic<float> attackShape{ paramDefault<float> (LayerParamId::attackShape) };
    RelaxedAtomic<float> attackBias{ paramDefault<float> (LayerParamId::attackBias) };
    RelaxedAtomic<float> attackLevel{ paramDefault<float> (LayerParamId::attackLevel) };
    RelaxedAtomic<float> decayMs{ paramDefault<float> (LayerParamId::decayMs) };
    RelaxedAtomic<float> decayShape{ paramDefault<float> (LayerParamId::decayShape) };
    RelaxedAtomic<float> decayBias{ paramDefault<float> (LayerParamId::decayBias) };
    RelaxedAtomic<float> decayLevel{ paramDefault<float> (LayerParamId::decayLevel) };
    RelaxedAtomic<float> sustainLevel{ paramDefault<float> (LayerParamId::sustainLevel) };
    RelaxedAtomic<float> sustainShape{ paramDefault<float> (LayerParamId::sustainShape) };
    RelaxedAtomic<float> sustainBias{ paramDefault<float> (LayerParamId::sustainBias) };
    RelaxedAtomic<float> sustainMs{ 100.0f };
    RelaxedAtomic<float> releaseMs{ paramDefault<float> (LayerParamId::releaseMs) };
    RelaxedAtomic<float> releaseShape{ paramDefault<float> (LayerParamId::releaseShape) };
    RelaxedAtomic<float> releaseBias{ paramDefault<float> (LayerParamId::releaseBias) };
    RelaxedAtomic<float> releaseLevel{ paramDefault<float> (LayerParamId::releaseLevel) };
    RelaxedAtomic<float> tailShape{ paramDefault<float> (LayerParamId::tailShape) };
    RelaxedAtomic<float> tailBias{ paramDefault<float> (LayerParamId::tailBias) };
    RelaxedAtomic<float> tailMs{ 50.0f };
};
