#pragma once

/** Keeps a shifted sound from peaking above the sound that went in. Moving partials against one
    another (and a phase vocoder's or a stretcher's overlaps) can raise a waveform's peaks even
    where its level is unchanged. The loudest input so far, plus a small allowance, is a ceiling:
    output above it is turned down at once and let back up with a short release. The input runs
    ahead of the output it becomes, so the ceiling is known before the peaks it guards arrive.
    Never allocates or locks. */
class PeakGuard
{
public:
    static constexpr float allowanceDb = 0.3f;
    static constexpr double releaseSeconds = 0.02;

    /** Forgets the input heard so far: for a new sound at a rate. */
    void reset (double sampleRate) noexcept;

    /** Raises the ceiling to the loudest of numFrames input frames. */
    void noteInput (const float* left, const float* right, int numFrames) noexcept;

    /** Turns down what would pass the ceiling in numFrames output frames of both channels. */
    void apply (float* const* output, int numFrames) noexcept;

private:
    float ceiling = 0.0f;
    float gain = 1.0f;
    float releaseCoefficient = 0.0f;
};
