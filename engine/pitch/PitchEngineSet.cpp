#include "PitchEngineSet.h"

#include <cmath>

#include "BungeePitchEngine.h"
#include "RubberBandPitchEngine.h"
#include "SignalsmithPitchEngine.h"
#include "SoundTouchPitchEngine.h"

PitchEngineSet::PitchEngineSet() : passthrough (std::make_unique<PassthroughPitchEngine>())
{
    engines[rubberBandEngine] = std::make_unique<RubberBandPitchEngine>();
    engines[signalsmithEngine] = std::make_unique<SignalsmithPitchEngine>();
    engines[soundTouchEngine] = std::make_unique<SoundTouchPitchEngine>();
    engines[bungeeEngine] = std::make_unique<BungeePitchEngine>();
}

void PitchEngineSet::prepare (double sampleRate, int numChannels)
{
    for (auto& engine : engines)
        if (engine != nullptr)
            engine->prepare (sampleRate, numChannels);

    passthrough->prepare (sampleRate, numChannels);
}

void PitchEngineSet::resetAll()
{
    for (auto& engine : engines)
        if (engine != nullptr)
            engine->reset();

    passthrough->reset();
}

void PitchEngineSet::startNote (int engineType, float totalSemitones)
{
    bypass = std::abs (totalSemitones) < bypassSemitones;
    engineType = juce::jlimit (0, numPitchEngineTypes - 1, engineType);

    if (engineType != currentType)
    {
        currentType = engineType;

        if (auto* engine = active())
            engine->reset();
    }

    if (auto* engine = active())
    {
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
