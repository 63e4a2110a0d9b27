#pragma once

#include <cstdint>
#include <vector>

/** A streaming band-limited resampler that plays its input at a variable speed: a Kaiser-windowed
    sinc interpolator whose cutoff follows the ratio (input frames per output frame).

    Reading slower than the input (ratio up to 1) the lowpass sits just below the input's Nyquist
    frequency and only smooths the interpolation; reading faster (ratio above 1) it is stretched by
    the ratio to sit below the output's Nyquist frequency, so input that would land above it is
    removed instead of folding back. The kernel has kernelZeroCrossings zero crossings on each side
    and is read from a table of the windowed sinc with linear interpolation between its points.
    Everything from 0.76 of the Nyquist frequency down passes within 0.01 dB; everything that would
    land above it is at least 90 dB down.

    Output frame k plays input position k × ratio (summed over the ratios in force): the first
    output frame is centred on the first input frame, so nothing is delayed, but a frame can only
    be made once the input half a kernel ahead of it has arrived (kernelZeroCrossings /
    cutoffPerNyquist frames, times the ratio above 1).

    prepare() allocates; nothing else allocates or locks.
*/
class StreamResampler
{
public:
    static constexpr int kernelZeroCrossings = 24;
    static constexpr double kaiserBeta = 9.0;
    static constexpr double cutoffPerNyquist = 0.85;
    static constexpr int tablePointsPerZeroCrossing = 512;

    /** Sizes everything for a channel count, a range of ratios and writes of up to maxWriteFrames
        frames between reads that take out all the output there is; then calls reset(). */
    void prepare (int numChannels, double minRatio, double maxRatio, int maxWriteFrames);

    /** Forgets all input; the next output frame is centred on the next input frame written. Keeps the ratio. */
    void reset() noexcept;

    /** Input frames per output frame from the next output frame on (2 = an octave up), limited to
        the prepared range; a non-finite or non-positive ratio is ignored. */
    void setRatio (double ratio) noexcept;

    [[nodiscard]] double getRatio() const noexcept { return ratio; }

    /** Appends up to numFrames frames per channel to the input. Returns how many were taken: all of
        them unless more than maxWriteFrames were written since the output was last read dry. */
    int write (const float* const* input, int numFrames) noexcept;

    /** Writes up to maxFrames output frames per channel, as many as the input written allows, and
        returns how many. */
    int read (float* const* output, int maxFrames) noexcept;

private:
    /** Input frames on each side of a position that the kernel reaches at a ratio. */
    [[nodiscard]] double reachFrames (double ratioToUse) const noexcept;

    [[nodiscard]] float kernelAt (double sincPosition) const noexcept;

    int numChannels = 0;
    double minimumRatio = 1.0, maximumRatio = 1.0;
    double ratio = 1.0;

    std::vector<float> sincTable;
    std::vector<float> weights;

    // One ring per channel, indexed by input frame count masked.
    std::vector<float> history;
    int64_t historyMask = 0;
    int64_t framesWritten = 0;

    // The next output frame's input position: a whole frame and a fraction in [0, 1).
    int64_t positionFrame = 0;
    double positionFraction = 0.0;
};
