#pragma once

#include "RelaxedAtomic.h"

/** The seven master knobs. Written by the editor and by MIDI controllers; the last write wins. */
struct MasterParams
{
    RelaxedAtomic<float> volumeDb{ 0.0f };
    RelaxedAtomic<float> pitchSemi{ 0.0f };
    RelaxedAtomic<float> fineCents{ 0.0f };
    RelaxedAtomic<float> pan{ 0.0f };
    RelaxedAtomic<float> pogoAmount{ 0.0f };
    RelaxedAtomic<float> stretchRatio{ 1.0f };
    RelaxedAtomic<float> stretchSplitMs{ 350.0f };
};
