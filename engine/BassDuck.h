#pragma once

#include "RelaxedAtomic.h"

/** The short dip of the two bass layers at every note: the gain falls linearly from 1 to
    1 - duckDepth over duckAttackMs, then returns linearly to 1 over duckReleaseMs, sample by
    sample from the note-on's own sample. */
class BassDuck
{
public:
    /** Starts the dip at the sample being processed. */
    void start() noexcept;

    /** Writes the gain of each of the next n samples into gains (1 when no dip runs) and
        advances by n. */
    void fillGains (float* gains, int n, double sampleRate) noexcept;

    // Settings: written by the message thread (a whole kick handed over), read by the audio thread.
    RelaxedAtomic<bool> duckEnabled{ true };
    RelaxedAtomic<float> duckDepth{ 0.6f };
    RelaxedAtomic<float> duckAttackMs{ 2.0f };
    RelaxedAtomic<float> duckReleaseMs{ 90.0f };

    float duckGain = 1.0f;
    int duckPosition = 0;
    bool duckActive = false;

private:
    [[nodiscard]] static float gainAt (int position, int attack, int release, float depth) noexcept;
};
