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

    void prepare (double sampleRate, int numChannels);

    /** Resets every engine of the set. */
    void resetAll();

    /** Chooses the engine for a note, resets it and sets its pitch. */
    void startNote (int engineType, float totalSemitones);

    /** The engine the voice plays through, or nullptr when that engine does not exist. */
    [[nodiscard]] IPitchEngine* active() const noexcept;

    std::array<std::unique_ptr<IPitchEngine>, numPitchEngineTypes> engines;
    std::unique_ptr<PassthroughPitchEngine> passthrough;
    int currentType = defaultPitchEngineType;
    bool bypass = false;
};
