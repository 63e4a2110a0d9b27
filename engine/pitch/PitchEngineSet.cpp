#include "PitchEngineSet.h"

#include <cmath>

#include "GranularPitchEngine.h"
#include "RubberBandPitchEngine.h"
#include "SpectralPitchEngine.h"
#include "SoundTouchPitchEngine.h"

PitchEngineSet::PitchEngineSet() : passthrough (std::make_unique<PassthroughPitchEngine>())
{
    engines[rubberBandEngine] = std::make_unique<RubberBandPitchEngine>();
    engines[spectralEngine] = std::make_unique<SpectralPitchEngine>();
    engines[soundTouchEngine] = std::make_unique<SoundTouchPitchEngine>();
    engines[granularEngine] = std::make_unique<GranularPitchEngine>();
}

void PitchEngineSet::prepare (double sampleRate, int numChannels, bool onDemand)
{
    preparedRate = sampleRate;
    preparedChannels = numChannels;
    prepared.fill (false);

    if (!onDemand)
        for (int type = 0; type < numPitchEngineTypes; ++type)
            prepareEngine (type);

    passthrough->prepare (sampleRate, numChannels);
}

void PitchEngineSet::prepareEngine (int engineType)
{
    if (auto& engine = engines[(size_t) engineType]; engine != nullptr)
        engine->prepare (preparedRate, preparedChannels);

    prepared[(size_t) engineType] = true;
}

void PitchEngineSet::resetAll()
{
    for (int type = 0; type < numPitchEngineTypes; ++type)
        if (engines[(size_t) type] != nullptr && prepared[(size_t) type])
            engines[(size_t) type]->reset();

    passthrough->reset();
}

void PitchEngineSet::startNote (int engineType, float totalSemitones, bool renew)
{
    bypass = std::abs (totalSemitones) < bypassSemitones;
    engineType = juce::jlimit (0, numPitchEngineTypes - 1, engineType);

    if (!prepared[(size_t) engineType] && preparedRate > 0.0)
        prepareEngine (engineType);

    if (engineType != currentType)
    {
        currentType = engineType;

        if (auto* engine = active())
            engine->reset();
    }

    if (auto* engine = active())
    {
        if (renew)
            engine->renew();
        else
            engine->reset();

        engine->setPitchSemitones (totalSemitones);
    }
}

IPitchEngine* PitchEngineSet::active() const noexcept
{
    if (bypass)
        return passthrough.get();

    return engines[(size_t) currentType].get();
}
