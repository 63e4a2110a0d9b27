/*
 * Maps parameter ids to the struct fields that hold their values, giving each as a double. Layer
 * ids read either from the layer itself or from its nested envelope, and master ids from the
 * master struct. A separate function lists the envelope ids by walking a range of the enum, so
 * that list depends on the order of declaration while the two switches do not.
 */
#include "KickParamFields.h"

namespace test
{
double layerParamValue (const LayerParams& p, LayerParamId param)
{
    const auto& e = p.envelope;

    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out an id added without a case here.
    switch (param)
    {
        case LayerParamId::gainDb: return p.gainDb;
        case LayerParamId::pan: return p.pan;
        case LayerParamId::pitch: return p.pitch;
        case LayerParamId::fine: return p.fine;
        case LayerParamId::delayMs: return p.delayMs;
        case LayerParamId::rootNote: return p.rootNote;
        case LayerParamId::pitchEngine: return p.pitchEngine;
        // Flags are spelled out as 1 or 0 so that they compare with table values like the numeric
        // parameters.
        case LayerParamId::keyTrack: return p.keyTrack ? 1.0 : 0.0;
        case LayerParamId::phase: return p.phase ? 1.0 : 0.0;
        case LayerParamId::mute: return p.mute ? 1.0 : 0.0;
        case LayerParamId::solo: return p.solo ? 1.0 : 0.0;
        case LayerParamId::attackMs: return e.attackMs;
        case LayerParamId::attackShape: return e.attackShape;
        case LayerParamId::attackBias: return e.attackBias;
        case LayerParamId::attackLevel: return e.attackLevel;
        case LayerParamId::decayMs: return e.decayMs;
        case LayerParamId::decayShape: return e.decayShape;
        case LayerParamId::decayBias: return e.decayBias;
        case LayerParamId::decayLevel: return e.decayLevel;
        case LayerParamId::sustainLevel: return e.sustainLevel;
        case LayerParamId::sustainShape: return e.sustainShape;
        case LayerParamId::sustainBias: return e.sustainBias;
        case LayerParamId::releaseMs: return e.releaseMs;
        case LayerParamId::releaseShape: return e.releaseShape;
        case LayerParamId::releaseBias: return e.releaseBias;
        case LayerParamId::releaseLevel: return e.releaseLevel;
        case LayerParamId::tailShape: return e.tailShape;
        case LayerParamId::tailBias: return e.tailBias;
    }

    // Reached only by an id that matches no case; the 0 returned looks like a real value, so a
    // caller cannot tell the two apart.
    return 0.0;
}

double masterParamValue (const MasterParams& m, MasterParamId param)
{
    switch (param)
    {
        case MasterParamId::volumeDb: return m.volumeDb;
        case MasterParamId::pitchSemi: return m.pitchSemi;
        case MasterParamId::fineCents: return m.fineCents;
        case MasterParamId::pan: return m.pan;
        case MasterParamId::pogoAmount: return m.pogoAmount;
        case MasterParamId::stretchRatio: return m.stretchRatio;
        case MasterParamId::stretchSplitMs: return m.stretchSplitMs;
    }

    return 0.0;
}

std::vector<LayerParamId> envelopeParamIds()
{
    std::vector<LayerParamId> ids;

    // Both ends are included. The ids from attackMs to tailBias must stay consecutive in the enum,
    // with nothing but envelope parameters between them, or the list gains strangers or loses
    // members.
    for (auto i = (int) LayerParamId::attackMs; i <= (int) LayerParamId::tailBias; ++i)
        ids.push_back ((LayerParamId) i);

    return ids;
}
} // namespace test
