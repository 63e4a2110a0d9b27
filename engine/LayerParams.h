#pragma once

#include "EnvelopeParams.h"
#include "pitch/PitchEngineType.h"
#include "RelaxedAtomic.h"

/** A layer's user parameters. Written by the message thread; the audio thread reads gain, pan,
    phase, pitch and fine every block and the others when a note starts. */
struct LayerParams
{
    RelaxedAtomic<bool> mute{ false };
    RelaxedAtomic<bool> solo{ false };
    RelaxedAtomic<float> gainDb{ 0.0f };
    RelaxedAtomic<float> pan{ 0.0f };
    RelaxedAtomic<float> pitch{ 0.0f };
    RelaxedAtomic<float> fine{ 0.0f };
    RelaxedAtomic<bool> keyTrack{ false };
    RelaxedAtomic<int> rootNote{ 60 };
    RelaxedAtomic<bool> rootDetected{ true };
    RelaxedAtomic<float> delayMs{ 0.0f };
    RelaxedAtomic<bool> phase{ false };
    EnvelopeParams envelope;
    RelaxedAtomic<float> sampleStartMs{ 0.0f };
    RelaxedAtomic<float> sampleEndMs{ -1.0f };
    RelaxedAtomic<float> sustainMarkerMs{ -1.0f };
    RelaxedAtomic<int> pitchEngine{ defaultPitchEngineType };
};
