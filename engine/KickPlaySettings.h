#pragma once

#include "BassDuck.h"
#include "KickFields.h"
#include "KickParamInfo.h"
#include "LoopOnHold.h"
#include "SidechainTrigger.h"

/** The settings that shape how the kick plays, as plain values: the bass duck, Loop on Hold and
    its tempo, the interrupt fade and the sidechain trigger. Starts at the defaults of the parts
    that hold them. */
struct KickPlaySettings
{
    static constexpr float defaultInterruptFadeMs = getKickParamInfo (SessionParamId::interruptFadeMs).defaultFloat();

    bool duckEnabled = BassDuck().duckEnabled;
    float duckDepth = BassDuck().duckDepth;
    float duckAttackMs = BassDuck().duckAttackMs;
    float duckReleaseMs = BassDuck().duckReleaseMs;
    bool loopOnHold = LoopOnHold().loopOnHold;
    float loopBpm = LoopOnHold().loopBpm;
    float interruptFadeMs = defaultInterruptFadeMs;
    bool sidechainEnabled = SidechainTrigger().sidechainEnabled;
    int sidechainChannel = SidechainTrigger().sidechainChannel;
    int sidechainNote = SidechainTrigger().sidechainNote;

    /** Calls visit (a.field, b.field) for every field of two settings. */
    template <typename A, typename B, typename Visit>
    static void forEachField (A& a, B& b, Visit&& visit)
    {
        visit (a.duckEnabled, b.duckEnabled);
        visit (a.duckDepth, b.duckDepth);
        visit (a.duckAttackMs, b.duckAttackMs);
        visit (a.duckReleaseMs, b.duckReleaseMs);
        visit (a.loopOnHold, b.loopOnHold);
        visit (a.loopBpm, b.loopBpm);
        visit (a.interruptFadeMs, b.interruptFadeMs);
        visit (a.sidechainEnabled, b.sidechainEnabled);
        visit (a.sidechainChannel, b.sidechainChannel);
        visit (a.sidechainNote, b.sidechainNote);
    }

    bool operator== (const KickPlaySettings& other) const
    {
        bool same = true;
        forEachField (*this, other, [&] (auto a, auto b) { same = same && KickFields::sameValue (a, b); });
        return same;
    }

    bool operator!= (const KickPlaySettings& other) const { return !operator== (other); }
};
