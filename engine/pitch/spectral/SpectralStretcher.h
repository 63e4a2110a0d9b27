#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "ComplexFft.h"

namespace spectral
{
/** A streaming pitch shifter: a phase vocoder with peak-region shifting (Laroche & Dolson's
    "new phase-vocoder techniques for pitch-shifting"), which keeps each spectral peak's
    neighbourhood intact and so locks the phases around every peak.

    Every interval, the last block of input is windowed with a periodic Hann window, centred on
    time zero (zero-phase) inside a power-of-two FFT at or above the block length, and transformed.
    Two channels share one complex FFT (one as the real part, one as the imaginary part).

    In each channel's spectrum the local maxima of the magnitude are the peaks; the bins from the
    lowest point before a peak to the lowest point before the next one form that peak's region.
    A peak's true frequency comes from its phase advance since the previous frame (the phase
    vocoder estimate). Its whole region is moved, with cubic interpolation between bins, by the
    distance from that frequency to the transposed one, and rotated by a phase that grows each
    frame by the phase the frequency change adds over one interval. The rotation is carried from
    the region that held the peak's bin in the previous frame, so a partial's phase stays
    continuous while its pitch moves and it sounds at exactly the transposed frequency. With no
    transposition the regions stay in place unrotated and the output equals the input.

    Phase reset at an onset: a region moved by df and turned by theta keeps its time envelope, but
    the regions only add up to the original's shape (a click stays a click) at the time where
    every theta equals -2 pi df t. Accumulated from frame to frame, that time would be wherever the
    accumulation began, up to a block away from the sound. So in every frame of a channel that
    holds a sharp onset after near-silence, however near the block's edge, each region's rotation
    is set to -2 pi df t with t the onset's time from the frame's centre, and later frames
    accumulate from there, which keeps the onset as that time. The attack then comes out in place
    and as sharp and loud as the original, shifted; the body and tail keep the accumulated phases
    and so their exact pitch. (Playing the attack resampled instead would stretch a lowered kick's
    punch in time, and a shorter block for the attack would cost resolution in the low partials
    a kick is made of.) What a frame over the onset would play ahead of it is left out, and its
    energy, the attack's own spread by the transform, goes into the frame's first 2 ms from the
    onset.

    The inverse transform is windowed again with a Hann window, scaled so that the overlapping
    analysis-times-synthesis windows sum to one for any interval, and overlap-added into the
    output. Output lags input by the block length.

    configure() allocates everything; the other functions never allocate and never lock.
*/
class SpectralStretcher
{
public:
    SpectralStretcher();
    ~SpectralStretcher();

    SpectralStretcher (const SpectralStretcher&) = delete;
    SpectralStretcher& operator= (const SpectralStretcher&) = delete;

    /** The default configuration: block length 0.12 x sampleRate, interval 0.03 x sampleRate. */
    void presetDefault (int numChannels, float sampleRate);

    /** Allocates everything; nothing allocates after this. Calls reset().
        The block is at least minimumBlockSamples long and the interval lies between 1 and half
        the block. */
    void configure (int numChannels, int blockSamples, int intervalSamples);

    /** Clears all audio in flight; keeps the configuration and the transposition; never allocates. */
    void reset();

    /** Transposition for the following input. tonalityLimit is accepted and ignored. */
    void setTransposeSemitones (float semitones, float tonalityLimit = 0.0f);

    /** Transposition as a frequency ratio (2 = an octave up), limited to minimumFactor..maximumFactor.
        tonalityLimit is accepted and ignored. */
    void setTransposeFactor (float factor, float tonalityLimit = 0.0f);

    [[nodiscard]] int blockSamples() const noexcept { return blockLength; }
    [[nodiscard]] int intervalSamples() const noexcept { return interval; }

    /** Frames from the newest input frame back to the centre of the analysis window. */
    [[nodiscard]] int inputLatency() const noexcept { return blockLength / 2; }

    /** Frames from the centre of the analysis window to the frame output now. Together with
        inputLatency() this is the delay from input to output: the block length. */
    [[nodiscard]] int outputLatency() const noexcept { return blockLength - blockLength / 2; }

    /** Streams: consumes inputFrames frames per channel and writes outputFrames frames per channel.
        Time-stretching is not supported: only the first min (inputFrames, outputFrames) frames are
        processed, and any output frames beyond them are set to silence. */
    void process (const float* const* input, int inputFrames, float* const* output, int outputFrames);

    /** Pre-roll: consumes the first frames of a sound so that the next process() output begins with
        the first of these frames. Call it right after reset() with inputLatency() + outputLatency() frames. */
    void outputSeek (const float* const* input, int inputFrames);

    static constexpr int minimumBlockSamples = 16;
    static constexpr float minimumFactor = 1.0f / 16.0f;
    static constexpr float maximumFactor = 16.0f;

private:
    using Complex = std::complex<float>;
    using Precise = ComplexFft::Precise;

    /** Moves input in and output out for up to numFrames frames, running a frame whenever one is due.
        output may be null to discard the output. */
    void stream (const float* const* input, float* const* output, int numFrames) noexcept;

    /** Analyses the last block of input, transposes it and overlap-adds the result. */
    void runFrame() noexcept;

    /** Where, in the block starting at blockStart, a sharp onset follows near-silence in channels
        firstChannel..endChannel - 1: the first frame at -40 dB of their peak in the block, when
        -20 dB follows within onsetRiseFrames(); -1 when the block holds no such onset. */
    [[nodiscard]] int findOnset (uint32_t blockStart, int firstChannel, int endChannel) const noexcept;

    /** The share of a synthesised frame's sample at frameIndex that is kept: none before the
        onset, a short fade up to it, all from it on. */
    [[nodiscard]] float onsetGate (int frameIndex, int onset) const noexcept;

    /** How much of the attack's boost a synthesised frame's sample at frameIndex takes: all for
        attackFrames() from the onset on, then a raised-cosine fade to none over as long again. */
    [[nodiscard]] float attackShare (int frameIndex, int onset) const noexcept;

    /** What the attack of a frame (its samples weighted by attackShare) is scaled by to carry
        the energy the whole frame had: the energy the transform spread ahead of the onset is the
        attack's, smeared, and goes back into it rather than into the body that follows. */
    [[nodiscard]] float attackScale (const Precise* timeResult, int onset) const noexcept;

    static constexpr double maxAttackScale = 4.0;

    // About 2 ms at the default preset's block of 0.12 s: the spread lies within the couple of
    // milliseconds a click is smeared by.
    [[nodiscard]] int attackFrames() const noexcept { return std::max (1, blockLength / 60); }

    // About 15 ms and 0.25 ms at the default preset's block of 0.12 s: a recorded kick rises from
    // -40 to -20 dB within a few milliseconds, and the fade only has to keep the gate from
    // clicking on a sound that starts from silence anyway; a longer one lets spread energy in
    // ahead of the attack.
    [[nodiscard]] int onsetRiseFrames() const noexcept { return std::max (1, blockLength / 8); }
    [[nodiscard]] int onsetFadeFrames() const noexcept { return std::max (1, blockLength / 480); }

    static constexpr float onsetSilence = 1.0e-6f;
    static constexpr float onsetStartShare = 0.01f;
    static constexpr float onsetRisenShare = 0.1f;

    /** Turns one channel's spectrum into its transposed spectrum. onset is where in the block this
        channel's sound begins after near-silence (the rotations are reset to line up there), or
        -1 to carry the rotations on from the previous frame. */
    void transposeChannel (int channel, int onset) noexcept;

    /** Copies a half spectrum where the interpolation can read a bin beyond either end; returns
        the copy's bin 0. */
    const Complex* extendSpectrum (const Complex* spectrum) noexcept;

    /** Adds bins first..last - 1 of a region: each reads the extended spectrum at its own index
        plus offset with the Catmull-Rom weights w, turned by turn. */
    static void addInterpolatedRegion (const Complex* extended, Complex* transposed, int first, int last, int offset,
                                       const std::array<float, 4>& w, Complex turn) noexcept;

    [[nodiscard]] Complex* spectrumOf (int channel) noexcept { return spectra.data() + (size_t) channel * (size_t) numBins; }
    [[nodiscard]] Complex* previousSpectrumOf (int channel) noexcept
    {
        return previousSpectra.data() + (size_t) channel * (size_t) numBins;
    }
    [[nodiscard]] Complex* transposedSpectrumOf (int channel) noexcept
    {
        return transposedSpectra.data() + (size_t) channel * (size_t) numBins;
    }

    int numChannels = 0;
    int blockLength = 0;
    int interval = 0;
    int fftSize = 0;
    int numBins = 0;
    float factor = 1.0f;

    ComplexFft fft;
    std::vector<float> analysisWindow, synthesisWindow;

    // Rings indexed by the count of frames streamed since reset, masked: input keeps the last
    // block, output holds the overlap-add sums until they are read (and cleared).
    std::vector<float> inputRing, outputRing;
    uint32_t inputMask = 0, outputMask = 0;
    uint32_t framesStreamed = 0;
    int framesUntilNextFrame = 0;

    std::vector<Complex> spectra, previousSpectra, transposedSpectra;
    std::vector<float> rotations; // per channel and bin: the rotation of the region that held the bin last frame

    // Scratch for one channel's peaks and regions.
    std::vector<float> magnitudes;
    std::vector<Complex> extendedSpectrum;
    std::vector<int> peakBins, regionStarts;
    std::vector<float> peakShifts, peakRotations;
};
} // namespace spectral
