#pragma once

#include <cmath>
#include <optional>
#include <type_traits>

#include "KickParamIds.h"
#include "RelaxedAtomic.h"

/** The one list of the fields of a layer's and of the master's settings. Each function calls
    visit (id, a.field, b.field) for every field of two records that name their fields alike
    (LayerParams and KickLayerSettings, MasterParams and KickMasterSettings): id is the parameter
    table's identifier, or std::nullopt for a field the table has not (the markers and whether the
    root was detected). Copying, comparing and finding a field by identifier are all driven from
    here, so a new field is listed once. The envelope's derived times (sustainMs, tailMs) are not
    settings: a note start derives them. */
namespace KickFields
{
template <typename A, typename B, typename Visit>
void forEachLayerField (A& a, B& b, Visit&& visit)
{
    using Id = LayerParamId;
    visit (std::optional<Id> (Id::mute), a.mute, b.mute);
    visit (std::optional<Id> (Id::solo), a.solo, b.solo);
    visit (std::optional<Id> (Id::gainDb), a.gainDb, b.gainDb);
    visit (std::optional<Id> (Id::pan), a.pan, b.pan);
    visit (std::optional<Id> (Id::pitch), a.pitch, b.pitch);
    visit (std::optional<Id> (Id::fine), a.fine, b.fine);
    visit (std::optional<Id> (Id::keyTrack), a.keyTrack, b.keyTrack);
    visit (std::optional<Id> (Id::rootNote), a.rootNote, b.rootNote);
    visit (std::optional<Id>(), a.rootDetected, b.rootDetected);
    visit (std::optional<Id> (Id::delayMs), a.delayMs, b.delayMs);
    visit (std::optional<Id> (Id::phase), a.phase, b.phase);
    visit (std::optional<Id> (Id::attackMs), a.envelope.attackMs, b.envelope.attackMs);
    visit (std::optional<Id> (Id::attackShape), a.envelope.attackShape, b.envelope.attackShape);
    visit (std::optional<Id> (Id::attackBias), a.envelope.attackBias, b.envelope.attackBias);
    visit (std::optional<Id> (Id::attackLevel), a.envelope.attackLevel, b.envelope.attackLevel);
    visit (std::optional<Id> (Id::decayMs), a.envelope.decayMs, b.envelope.decayMs);
    visit (std::optional<Id> (Id::decayShape), a.envelope.decayShape, b.envelope.decayShape);
    visit (std::optional<Id> (Id::decayBias), a.envelope.decayBias, b.envelope.decayBias);
    visit (std::optional<Id> (Id::decayLevel), a.envelope.decayLevel, b.envelope.decayLevel);
    visit (std::optional<Id> (Id::sustainLevel), a.envelope.sustainLevel, b.envelope.sustainLevel);
    visit (std::optional<Id> (Id::sustainShape), a.envelope.sustainShape, b.envelope.sustainShape);
    visit (std::optional<Id> (Id::sustainBias), a.envelope.sustainBias, b.envelope.sustainBias);
    visit (std::optional<Id> (Id::releaseMs), a.envelope.releaseMs, b.envelope.releaseMs);
    visit (std::optional<Id> (Id::releaseShape), a.envelope.releaseShape, b.envelope.releaseShape);
    visit (std::optional<Id> (Id::releaseBias), a.envelope.releaseBias, b.envelope.releaseBias);
    visit (std::optional<Id> (Id::releaseLevel), a.envelope.releaseLevel, b.envelope.releaseLevel);
    visit (std::optional<Id> (Id::tailShape), a.envelope.tailShape, b.envelope.tailShape);
    visit (std::optional<Id> (Id::tailBias), a.envelope.tailBias, b.envelope.tailBias);
    visit (std::optional<Id>(), a.sampleStartMs, b.sampleStartMs);
    visit (std::optional<Id>(), a.sampleEndMs, b.sampleEndMs);
    visit (std::optional<Id>(), a.sustainMarkerMs, b.sustainMarkerMs);
    visit (std::optional<Id> (Id::pitchEngine), a.pitchEngine, b.pitchEngine);
}

template <typename A, typename B, typename Visit>
void forEachMasterField (A& a, B& b, Visit&& visit)
{
    using Id = MasterParamId;
    visit (std::optional<Id> (Id::volumeDb), a.volumeDb, b.volumeDb);
    visit (std::optional<Id> (Id::pitchSemi), a.pitchSemi, b.pitchSemi);
    visit (std::optional<Id> (Id::fineCents), a.fineCents, b.fineCents);
    visit (std::optional<Id> (Id::pan), a.pan, b.pan);
    visit (std::optional<Id> (Id::pogoAmount), a.pogoAmount, b.pogoAmount);
    visit (std::optional<Id> (Id::stretchRatio), a.stretchRatio, b.stretchRatio);
    visit (std::optional<Id> (Id::stretchSplitMs), a.stretchSplitMs, b.stretchSplitMs);
}

/** Whether two stored values are the same; two NaNs are (a value never differs from itself). */
template <typename T>
[[nodiscard]] bool sameValue (T a, T b) noexcept
{
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan (a) && std::isnan (b));
    else
        return a == b;
}

/** Copies every field of one record into the other (atomics are stored and loaded whole). */
struct CopyField
{
    template <typename Id, typename To, typename From>
    void operator() (const Id&, To& to, const From& from) const
    {
        to = from;
    }
};

/** Whether every field of two records is the same. */
struct AllSame
{
    bool same = true;

    template <typename Id, typename T>
    void operator() (const Id&, const T& a, const T& b) noexcept
    {
        same = same && sameValue (a, b);
    }
};

/** The atomic of a parameter of type T in a record of atomics (LayerParams, MasterParams), or
    nullptr when the parameter is of another type or the record has none. */
template <typename T, typename Record, typename Id, typename Each>
RelaxedAtomic<T>* findAtomic (Record& record, Id id, Each each)
{
    RelaxedAtomic<T>* found = nullptr;
    each (record, record,
          [&] (const std::optional<Id>& fieldId, auto& field, auto&)
          {
              if constexpr (std::is_same_v<std::decay_t<decltype (field)>, RelaxedAtomic<T>>)
                  if (fieldId == id)
                      found = &field;
          });
    return found;
}

template <typename T, typename Params>
RelaxedAtomic<T>* layerAtomic (Params& params, LayerParamId id)
{
    return findAtomic<T> (params, id, [] (auto& a, auto& b, auto&& visit) { forEachLayerField (a, b, visit); });
}

template <typename T, typename Params>
RelaxedAtomic<T>* masterAtomic (Params& params, MasterParamId id)
{
    return findAtomic<T> (params, id, [] (auto& a, auto& b, auto&& visit) { forEachMasterField (a, b, visit); });
}
} // namespace KickFields
