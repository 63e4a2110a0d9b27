#pragma once

#include "KickParamInfo.h"
#include "RelaxedAtomic.h"

/** The seven master knobs, starting at the defaults of the parameter table. Written by the editor
    and by MIDI controllers; the last write wins. */
struct MasterParams
{
    RelaxedAtomic<float> volumeDb{ paramDefault<float> (MasterParamId::volumeDb) };
    RelaxedAtomic<float> pitchSemi{ paramDefault<float> (MasterParamId::pitchSemi) };
    RelaxedAtomic<float> fineCents{ paramDefault<float> (MasterParamId::fineCents) };
    RelaxedAtomic<float> pan{ paramDefault<float> (MasterParamId::pan) };
    RelaxedAtomic<float> pogoAmount{ paramDefault<float> (MasterParamId::pogoAmount) };
    RelaxedAtomic<float> stretchRatio{ paramDefault<float> (MasterParamId::stretchRatio) };
    RelaxedAtomic<float> stretchSplitMs{ paramDefault<float> (MasterParamId::stretchSplitMs) };
};
