/*
 * Keeps one slot per engine type beside a passthrough, and decides at each note start which of
 * them plays. The preparing mode given to prepare governs whether a slot is filled and ready at
 * once, readied by the first note that takes it, or left empty for an engine to arrive. startNote
 * settles the bypass flag and the current type, and active reads both, so its result holds until
 * the next note starts or the slot changes.
 */
#include "PitchEngineSet.h"

#include <cmath>

#include "GranularPitchEngine.h"
#include "RubberBandPitchEngine.h"
#include "SpectralPitchEngine.h"
#include "SoundTouchPitchEngine.h"

PitchEngineSet::PitchEngineSet() : passthrough (std::make_unique<PassthroughPitchEngine>())
{
    for (int type = 0; type < numPitchEngineTypes; ++type)
        engines[(size_t) type] = makeEngine (type);
}

std::unique_ptr<IPitchEngine> PitchEngineSet::makeEngine (int engineType)
{
    // Out-of-range types are clamped: -1 makes the first type and 9 the last, which is the one the
    // default case stands for.
    switch (juce::jlimit (0, numPitchEngineTypes - 1, engineType))
    {
        case rubberBandEngine: return std::make_unique<RubberBandPitchEngine>();
        case spectralEngine: return std::make_unique<SpectralPitchEngine>();
        case soundTouchEngine: return std::make_unique<SoundTouchPitchEngine>();
        default: return std::make_unique<GranularPitchEngine>();
    }
}

void PitchEngineSet::prepare (double sampleRate, int numChannels, Preparing how)
{
    preparing = how;
    preparedRate = sampleRate;
    preparedChannels = numChannels;

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        auto& engine = engines[(size_t) type];

        if (how == Preparing::firstNeed)
            engine = nullptr;
        else if (how == Preparing::onDemand && prepared[(size_t) type])
            engine = makeEngine (type); // a fresh one: the memory of the old one goes now

        // Cleared only after the test above has read it, and before prepareEngine may set it
        // again.
        prepared[(size_t) type] = false;

        if (how == Preparing::everyType)
            prepareEngine (type);
    }

    passthrough->prepare (sampleRate, numChannels);
}

void PitchEngineSet::prepareEngine (int engineType)
{
    auto& engine = engines[(size_t) engineType];

    // Only this mode empties slots; in the others the engine made by the constructor or by prepare
    // is still there.
    if (engine == nullptr && preparing == Preparing::firstNeed)
        engine = makeEngine (engineType);

    if (engine != nullptr)
        engine->prepare (preparedRate, preparedChannels);

    prepared[(size_t) engineType] = true;
}

bool PitchEngineSet::holds (int engineType) const noexcept
{
    if (!juce::isPositiveAndBelow (engineType, numPitchEngineTypes) || engines[(size_t) engineType] == nullptr)
        return false;

    // Handed over on first need, an engine comes prepared.
    return preparing == Preparing::firstNeed || prepared[(size_t) engineType];
}

void PitchEngineSet::resetAll()
{
    for (int type = 0; type < numPitchEngineTypes; ++type)
        if (holds (type))
            engines[(size_t) type]->reset();

    passthrough->reset();
}

int PitchEngineSet::heldTypeFor (int engineType, bool renew)
{
    if (preparing != Preparing::firstNeed || holds (engineType))
        return engineType;

    // Off a real-time thread the engine is made here; in real time the voice plays through an
    // engine it holds until the layer's arrives.
    if (renew && preparedRate > 0.0)
    {
        prepareEngine (engineType);
        return engineType;
    }

    // The lowest held type wins: with 1 and 3 held and 0 asked for, 1 plays. With none held the
    // asked type is returned, and active gives nullptr unless the note is bypassed.
    for (int type = 0; type < numPitchEngineTypes; ++type)
        if (holds (type))
            return type;

    return engineType;
}

void PitchEngineSet::startNote (int engineType, float totalSemitones, bool renew)
{
    // Set first, because the calls to active below depend on it.
    bypass = std::abs (totalSemitones) < bypassSemitones;
    engineType = heldTypeFor (juce::jlimit (0, numPitchEngineTypes - 1, engineType), renew);

    // This allocates during the note start, even for a bypassed note.
    if (preparing == Preparing::onDemand && !prepared[(size_t) engineType] && preparedRate > 0.0)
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

        // The pitch comes after the reset or renew, because renewing the RubberBand engine puts
        // its scale back to 1, and before any input, because that engine picks its stretcher from
        // the pitch when a sound starts.
        engine->setPitchSemitones (totalSemitones);
    }
}

IPitchEngine* PitchEngineSet::active() const noexcept
{
    // Bypass is checked first, so an unshifted note plays even when the slot of its type is empty.
    if (bypass)
        return passthrough.get();

    return engines[(size_t) currentType].get();
}
