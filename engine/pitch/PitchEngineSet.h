#pragma once

#include <array>
#include <memory>

#include "IPitchEngine.h"
#include "PassthroughPitchEngine.h"
#include "PitchEngineType.h"

/** One voice's pitch engines: one of each selectable type and a passthrough engine, with the
    choice made at the last note start. Both voices of a layer own a set, so starting a note or
    changing the engine type never allocates. */
struct PitchEngineSet
{
    /** Pitch changes below this many semitones play through the passthrough engine. */
    static constexpr float bypassSemitones = 0.0001f;

    PitchEngineSet();

    /** Prepares every engine at once, so that no note start allocates; or, on demand, each
        engine only when a note first chooses it, for a voice that renders offline and so need
        not pay for engines it never plays. */
    void prepare (double sampleRate, int numChannels, bool onDemand = false);

    /** Resets every prepared engine of the set. */
    void resetAll();

    /** Chooses the engine for a note, resets it (or renews it, off a real-time thread, so that
        the note sounds exactly as on a fresh engine) and sets its pitch; prepares it first when it
        is prepared on demand and has not been yet. */
    void startNote (int engineType, float totalSemitones, bool renew = false);

    /** The engine the voice plays through, or nullptr when that engine does not exist. */
    [[nodiscard]] IPitchEngine* active() const noexcept;

    std::array<std::unique_ptr<IPitchEngine>, numPitchEngineTypes> engines;
    std::unique_ptr<PassthroughPitchEngine> passthrough;
    int currentType = defaultPitchEngineType;
    bool bypass = false;

private:
    void prepareEngine (int engineType);

    std::array<bool, numPitchEngineTypes> prepared{};
    double preparedRate = 0.0;
    int preparedChannels = 0;
};
