#pragma once

#include "KickFields.h"
#include "MasterParams.h"

/** The seven master knobs as plain values, starting at the parameter table's defaults. The
    fields are listed for copying and comparing once, in KickFields::forEachMasterField. */
struct KickMasterSettings
{
    float volumeDb = paramDefault<float> (MasterParamId::volumeDb);
    float pitchSemi = paramDefault<float> (MasterParamId::pitchSemi);
    float fineCents = paramDefault<float> (MasterParamId::fineCents);
    float pan = paramDefault<float> (MasterParamId::pan);
    float pogoAmount = paramDefault<float> (MasterParamId::pogoAmount);
    float stretchRatio = paramDefault<float> (MasterParamId::stretchRatio);
    float stretchSplitMs = paramDefault<float> (MasterParamId::stretchSplitMs);

    /** The knobs as the master section holds them now. */
    [[nodiscard]] static KickMasterSettings from (const MasterParams& params)
    {
        KickMasterSettings settings;
        KickFields::forEachMasterField (settings, params, KickFields::CopyField());
        return settings;
    }

    /** Stores every knob into the master section's parameters. */
    void applyTo (MasterParams& params) const { KickFields::forEachMasterField (params, *this, KickFields::CopyField()); }

    bool operator== (const KickMasterSettings& other) const
    {
        KickFields::AllSame all;
        KickFields::forEachMasterField (*this, other, all);
        return all.same;
    }

    bool operator!= (const KickMasterSettings& other) const { return !operator== (other); }
};
