/*
 * Maps an effect type number to a newly allocated effect object that the caller owns.
 */
#include "EffectFactory.h"

#include "BitcrusherFx.h"
#include "CompressorFx.h"
#include "DelayFx.h"
#include "DistortionFx.h"
#include "EffectType.h"
#include "FilterFx.h"
#include "LimiterFx.h"
#include "ReverbFx.h"
#include "TransientShaperFx.h"

std::unique_ptr<IEffect> createEffect (int type)
{
    switch (type)
    {
        case distortionEffect: return std::make_unique<DistortionFx>();
        case filterEffect: return std::make_unique<FilterFx>();
        case bitcrusherEffect: return std::make_unique<BitcrusherFx>();
        case compressorEffect: return std::make_unique<CompressorFx>();
        case transientShaperEffect: return std::make_unique<TransientShaperFx>();
        case delayEffect: return std::make_unique<DelayFx>();
        case reverbEffect: return std::make_unique<ReverbFx>();
        case limiterEffect: return std::make_unique<LimiterFx>();
        // The empty slot lands here as well as unknown numbers, so callers must expect null;
        // FxChain::prepare checks for it before preparing the instance.
        default: return nullptr;
    }
}
