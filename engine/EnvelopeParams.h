#pragma once

#include "RelaxedAtomic.h"

/** The user settings of a layer's five-stage envelope: times in ms, levels 0..1, shapes -1..+1
    (0 = straight line) and biases 0.02..0.98 (where a stage's curve bends).

    sustainMs and tailMs are derived from the sample markers at every note start. */
struct EnvelopeParams
{
    RelaxedAtomic<float> attackMs{ 15.0f };
    RelaxedAtomic<float> attackShape{ 0.0f };
    RelaxedAtomic<float> attackBias{ 0.5f };
    RelaxedAtomic<float> attackLevel{ 1.0f };
    RelaxedAtomic<float> decayMs{ 150.0f };
    RelaxedAtomic<float> decayShape{ 0.0f };
    RelaxedAtomic<float> decayBias{ 0.5f };
    RelaxedAtomic<float> decayLevel{ 1.0f };
    RelaxedAtomic<float> sustainLevel{ 1.0f };
    RelaxedAtomic<float> sustainShape{ 0.0f };
    RelaxedAtomic<float> sustainBias{ 0.5f };
    RelaxedAtomic<float> sustainMs{ 100.0f };
    RelaxedAtomic<float> releaseMs{ 250.0f };
    RelaxedAtomic<float> releaseShape{ 0.0f };
    RelaxedAtomic<float> releaseBias{ 0.5f };
    RelaxedAtomic<float> releaseLevel{ 1.0f };
    RelaxedAtomic<float> tailShape{ 0.0f };
    RelaxedAtomic<float> tailBias{ 0.5f };
    RelaxedAtomic<float> tailMs{ 50.0f };
};
