#pragma once

#include "EnvelopeParams.h"
#include "KickParamInfo.h"
#include "pitch/PitchEngineType.h"
#include "RelaxedAtomic.h"

/** A layer's user parameters, starting at the defaults of the parameter table (key tracking is
    switched on for the bass layers by the layer itself). Written by the message thread; the audio
    thread reads gain, pan, phase, pitch and fine every block and the others when a note starts. */
struct LayerParams
{
    RelaxedAtomic<bool> mute{ paramDefault<bool> (LayerParamId::mute) };
    RelaxedAtomic<bool> solo{ paramDefault<bool> (LayerParamId::solo) };
    RelaxedAtomic<float> gainDb{ paramDefault<float> (LayerParamId::gainDb) };
    RelaxedAtomic<float> pan{ paramDefault<float> (LayerParamId::pan) };
    RelaxedAtomic<float> pitch{ paramDefault<float> (LayerParamId::pitch) };
    RelaxedAtomic<float> fine{ paramDefault<float> (LayerParamId::fine) };
    RelaxedAtomic<bool> keyTrack{ paramDefault<bool> (LayerParamId::keyTrack) };
    RelaxedAtomic<int> rootNote{ paramDefault<int> (LayerParamId::rootNote) };
    RelaxedAtomic<bool> rootDetected{ true };
    RelaxedAtomic<float> delayMs{ paramDefault<float> (LayerParamId::delayMs) };
    RelaxedAtomic<bool> phase{ paramDefault<bool> (LayerParamId::phase) };
    EnvelopeParams envelope;
    RelaxedAtomic<float> sampleStartMs{ 0.0f };
    RelaxedAtomic<float> sampleEndMs{ -1.0f };
    RelaxedAtomic<float> sustainMarkerMs{ -1.0f };
    RelaxedAtomic<int> pitchEngine{ paramDefault<int> (LayerParamId::pitchEngine) };
};
