#pragma once

#include "../engine/KickMasterSettings.h"

/** The six master knobs a preset holds: every master knob except the output volume. They start at
    the table's defaults, which a preset without master knobs also sets. */
struct MasterKnobs
{
    float pitchSemi = paramDefault<float> (MasterParamId::pitchSemi);
    float fineCents = paramDefault<float> (MasterParamId::fineCents);
    float pan = paramDefault<float> (MasterParamId::pan);
    float pogoAmount = paramDefault<float> (MasterParamId::pogoAmount);
    float stretchRatio = paramDefault<float> (MasterParamId::stretchRatio);
    float stretchSplitMs = paramDefault<float> (MasterParamId::stretchSplitMs);

    /** The six values of a kick's master knobs (KickMasterSettings) or of the master section's
        (MasterParams). */
    template <typename Master>
    [[nodiscard]] static MasterKnobs from (const Master& master) noexcept
    {
        return { master.pitchSemi, master.fineCents, master.pan, master.pogoAmount, master.stretchRatio, master.stretchSplitMs };
    }

    /** Writes the six values into a kick's or the master section's knobs, leaving the output
        volume alone. */
    template <typename Master>
    void applyTo (Master& master) const noexcept
    {
        master.pitchSemi = pitchSemi;
        master.fineCents = fineCents;
        master.pan = pan;
        master.pogoAmount = pogoAmount;
        master.stretchRatio = stretchRatio;
        master.stretchSplitMs = stretchSplitMs;
    }

    bool operator== (const MasterKnobs& other) const noexcept
    {
        return pitchSemi == other.pitchSemi && fineCents == other.fineCents && pan == other.pan && pogoAmount == other.pogoAmount
               && stretchRatio == other.stretchRatio && stretchSplitMs == other.stretchSplitMs;
    }

    bool operator!= (const MasterKnobs& other) const noexcept { return !operator== (other); }
};
