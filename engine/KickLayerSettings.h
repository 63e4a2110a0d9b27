#pragma once

#include "KickFields.h"
#include "LayerParams.h"

/** A layer's settings as plain values: every parameter of LayerParams (its envelope, markers
    and whether the root was detected), without the envelope's derived times. Starts at the
    parameter table's defaults. The fields are listed for copying and comparing once, in
    KickFields::forEachLayerField. */
struct KickLayerSettings
{
    /** The envelope's settings (EnvelopeParams without its derived times). */
    struct Envelope
    {
        float attackMs = paramDefault<float> (LayerParamId::attackMs);
        float attackShape = paramDefault<float> (LayerParamId::attackShape);
        float attackBias = paramDefault<float> (LayerParamId::attackBias);
        float attackLevel = paramDefault<float> (LayerParamId::attackLevel);
        float decayMs = paramDefault<float> (LayerParamId::decayMs);
        float decayShape = paramDefault<float> (LayerParamId::decayShape);
        float decayBias = paramDefault<float> (LayerParamId::decayBias);
        float decayLevel = paramDefault<float> (LayerParamId::decayLevel);
        float sustainLevel = paramDefault<float> (LayerParamId::sustainLevel);
        float sustainShape = paramDefault<float> (LayerParamId::sustainShape);
        float sustainBias = paramDefault<float> (LayerParamId::sustainBias);
        float releaseMs = paramDefault<float> (LayerParamId::releaseMs);
        float releaseShape = paramDefault<float> (LayerParamId::releaseShape);
        float releaseBias = paramDefault<float> (LayerParamId::releaseBias);
        float releaseLevel = paramDefault<float> (LayerParamId::releaseLevel);
        float tailShape = paramDefault<float> (LayerParamId::tailShape);
        float tailBias = paramDefault<float> (LayerParamId::tailBias);
    };

    bool mute = paramDefault<bool> (LayerParamId::mute);
    bool solo = paramDefault<bool> (LayerParamId::solo);
    float gainDb = paramDefault<float> (LayerParamId::gainDb);
    float pan = paramDefault<float> (LayerParamId::pan);
    float pitch = paramDefault<float> (LayerParamId::pitch);
    float fine = paramDefault<float> (LayerParamId::fine);
    bool keyTrack = paramDefault<bool> (LayerParamId::keyTrack);
    int rootNote = paramDefault<int> (LayerParamId::rootNote);
    bool rootDetected = true;
    float delayMs = paramDefault<float> (LayerParamId::delayMs);
    bool phase = paramDefault<bool> (LayerParamId::phase);
    Envelope envelope;
    float sampleStartMs = 0.0f;
    float sampleEndMs = -1.0f;
    float sustainMarkerMs = -1.0f;
    int pitchEngine = paramDefault<int> (LayerParamId::pitchEngine);

    /** The settings a layer's parameters hold now. */
    [[nodiscard]] static KickLayerSettings from (const LayerParams& params)
    {
        KickLayerSettings settings;
        KickFields::forEachLayerField (settings, params, KickFields::CopyField());
        return settings;
    }

    /** Stores every setting into a layer's parameters. */
    void applyTo (LayerParams& params) const { KickFields::forEachLayerField (params, *this, KickFields::CopyField()); }

    bool operator== (const KickLayerSettings& other) const
    {
        KickFields::AllSame all;
        KickFields::forEachLayerField (*this, other, all);
        return all.same;
    }

    bool operator!= (const KickLayerSettings& other) const { return !operator== (other); }
};
