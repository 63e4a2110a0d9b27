#pragma once

#include <array>
#include <memory>

#include "IPitchEngine.h"
#include "PassthroughPitchEngine.h"
#include "PitchEngineType.h"

/** One voice's pitch engines and a passthrough engine, with the choice made at the last note
    start.

    How the engines come to be is the set's preparing mode: every type at once (starting a note
    or changing the engine type never allocates); on demand, each engine when a note first takes
    it (for a voice that renders offline only and so need not pay for engines it never plays); or
    on first need, where prepare leaves the set empty and the layer hands it prepared engines
    made off the audio thread (EngineHandover): a type the set does not hold plays through
    another one it holds, or not at all, until the layer's engine arrives. */
struct PitchEngineSet
{
    /** Pitch changes below this many semitones play through the passthrough engine. */
    static constexpr float bypassSemitones = 0.0001f;

    enum class Preparing
    {
        everyType,
        onDemand,
        firstNeed
    };

    PitchEngineSet();

    /** A new, unprepared engine of a type (clamped to the known types). */
    [[nodiscard]] static std::unique_ptr<IPitchEngine> makeEngine (int engineType);

    /** Prepares the set for a rate. Every type: prepares all engines. On demand: gives up the
        engines prepared before (their memory goes) and prepares each again when a note takes it.
        First need: gives up every engine. Only while the set's voice does not run. */
    void prepare (double sampleRate, int numChannels, Preparing how = Preparing::everyType);

    /** Resets every prepared engine of the set. */
    void resetAll();

    /** Chooses the engine for a note, resets it (or renews it, off a real-time thread, so that
        the note sounds exactly as on a fresh engine) and sets its pitch; prepares it first when it
        is prepared on demand and has not been yet, or, on first need, off a real-time thread
        when the set does not hold it. */
    void startNote (int engineType, float totalSemitones, bool renew = false);

    /** Whether the set holds a prepared engine of a type. */
    [[nodiscard]] bool holds (int engineType) const noexcept;

    /** The engine the voice plays through, or nullptr when that engine does not exist. */
    [[nodiscard]] IPitchEngine* active() const noexcept;

    std::array<std::unique_ptr<IPitchEngine>, numPitchEngineTypes> engines;
    std::unique_ptr<PassthroughPitchEngine> passthrough;
    int currentType = defaultPitchEngineType;
    bool bypass = false;

private:
    void prepareEngine (int engineType);
    [[nodiscard]] int heldTypeFor (int engineType, bool renew);

    std::array<bool, numPitchEngineTypes> prepared{};
    Preparing preparing = Preparing::everyType;
    double preparedRate = 0.0;
    int preparedChannels = 0;
};
