#pragma once

#include "../engine/MasterParams.h"

/** The six master knobs a preset holds: every master knob except the output volume. */
struct MasterKnobs
{
    float pitchSemi = 0.0f;
    float fineCents = 0.0f;
    float pan = 0.0f;
    float pogoAmount = 0.0f;
    float stretchRatio = 1.0f;
    float stretchSplitMs = 350.0f;

    /** The six values as the master section holds them now. */
    [[nodiscard]] static MasterKnobs from (const MasterParams& master) noexcept
    {
        return { master.pitchSemi, master.fineCents, master.pan, master.pogoAmount, master.stretchRatio, master.stretchSplitMs };
    }

    /** Writes the six values into the master section, leaving the output volume alone. */
    void applyTo (MasterParams& master) const noexcept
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
