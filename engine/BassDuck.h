#pragma once

/** The short dip of the two bass layers at every note: the gain falls linearly from 1 to
    1 - duckDepth over duckAttackMs, then returns linearly to 1 over duckReleaseMs. The gain is
    taken at the start of each block and held for the whole block. */
class BassDuck
{
public:
    /** Starts the dip at the beginning of the block being processed. */
    void start() noexcept;

    /** The gain for a block of n samples, then advances by n. Only call while duckActive. */
    float advance (int n, double sampleRate) noexcept;

    bool duckEnabled = true;
    float duckDepth = 0.6f;
    float duckAttackMs = 2.0f;
    float duckReleaseMs = 90.0f;

    float duckGain = 1.0f;
    int duckPosition = 0;
    bool duckActive = false;
};
