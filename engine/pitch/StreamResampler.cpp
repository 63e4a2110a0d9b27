/*
 * Makes each output frame by weighting stored input around a moving read position with a kernel
 * read from a table. Preparing builds the table and the rings; after that, writes and reads take
 * turns and the ratio may change between them. Both sides count input frames since the last reset
 * and mask a count only to index a ring, so comparing counts tells what can be read and what may
 * be overwritten.
 */
#include "StreamResampler.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793238463;

double besselI0 (double x)
{
    // The power series converges quickly for the arguments a Kaiser window uses (up to beta).
    double sum = 1.0, term = 1.0;

    // Each term is the one before times (x / 2k) squared, so x = 9 starts with 1 + 20.25; the loop
    // ends once a term is too small to change the sum.
    for (int k = 1; k < 64 && term > 1.0e-17 * sum; ++k)
    {
        const auto factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }

    return sum;
}

// Gives the smallest power of two not below value, such as 512 for 374. Ring sizes need this so
// that masking a frame count equals taking it modulo the size.
int64_t nextPowerOfTwo (int64_t value)
{
    int64_t result = 1;

    while (result < value)
        result <<= 1;

    return result;
}
} // namespace

void StreamResampler::prepare (int channels, double minRatio, double maxRatio, int maxWriteFrames)
{
    numChannels = std::max (0, channels);
    minimumRatio = std::max (1.0e-3, std::min (minRatio, maxRatio));
    maximumRatio = std::max (minimumRatio, maxRatio);
    // A ratio set earlier survives but is pulled into the new range, because the buffers below are
    // sized for maximumRatio.
    ratio = std::clamp (ratio, minimumRatio, maximumRatio);

    // The windowed sinc from its centre out to its last zero crossing, and one zero beyond so that
    // interpolating at the very end reads inside the table.
    const auto points = kernelZeroCrossings * tablePointsPerZeroCrossing;
    sincTable.assign ((size_t) points + 2, 0.0f);
    const auto windowScale = 1.0 / besselI0 (kaiserBeta);

    for (int i = 0; i <= points; ++i)
    {
        const auto t = (double) i / tablePointsPerZeroCrossing;
        const auto sinc = i == 0 ? 1.0 : std::sin (pi * t) / (pi * t);
        const auto edge = t / kernelZeroCrossings;
        const auto window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - edge * edge))) * windowScale;
        sincTable[(size_t) i] = (float) (sinc * window);
    }

    const auto widestReach = (int64_t) std::ceil (reachFrames (maximumRatio));
    weights.assign ((size_t) (2 * widestReach + 2), 0.0f);

    // Room for the kernel's reach behind and ahead of the next output frame, plus one write.
    const auto historyFrames = nextPowerOfTwo (2 * widestReach + 4 + std::max (1, maxWriteFrames));
    historyMask = historyFrames - 1;
    history.assign ((size_t) (numChannels * historyFrames), 0.0f);

    reset();
}

void StreamResampler::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    framesWritten = 0;
    positionFrame = 0;
    positionFraction = 0.0;
}

void StreamResampler::setRatio (double newRatio) noexcept
{
    if (std::isfinite (newRatio) && newRatio > 0.0)
        ratio = std::clamp (newRatio, minimumRatio, maximumRatio);
}

double StreamResampler::reachFrames (double ratioToUse) const noexcept
{
    return kernelZeroCrossings * std::max (1.0, ratioToUse) / cutoffPerNyquist;
}

float StreamResampler::kernelAt (double sincPosition) const noexcept
{
    const auto point = sincPosition * tablePointsPerZeroCrossing;

    if (point >= kernelZeroCrossings * tablePointsPerZeroCrossing)
        return 0.0f;

    const auto index = (size_t) point;
    const auto fraction = (float) (point - (double) index);
    return sincTable[index] + fraction * (sincTable[index + 1] - sincTable[index]);
}

int StreamResampler::write (const float* const* input, int numFrames) noexcept
{
    if (history.empty() || numFrames < 1)
        return 0;

    // Frames the next output frame may still read, at the widest kernel, must not be overwritten.
    const auto oldestNeeded = positionFrame - (int64_t) std::ceil (reachFrames (maximumRatio)) - 1;
    // With a ring of 512 frames and a maximum ratio of 2, a fresh stream must keep frames back to
    // -58, which leaves room for 454.
    const auto room = historyMask + 1 - (framesWritten - oldestNeeded);
    const auto frames = (int) std::clamp<int64_t> (numFrames, 0, room);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* ring = history.data() + (size_t) channel * (size_t) (historyMask + 1);

        for (int i = 0; i < frames; ++i)
            ring[(framesWritten + i) & historyMask] = input[channel][i];
    }

    framesWritten += frames;
    return frames;
}

int StreamResampler::read (float* const* output, int maxFrames) noexcept
{
    if (history.empty())
        return 0;

    const auto ringSize = (size_t) (historyMask + 1);
    int produced = 0;

    while (produced < maxFrames)
    {
        // The lowpass cutoff in cycles per input frame, relative to the input's Nyquist frequency.
        const auto cutoff = cutoffPerNyquist * std::min (1.0, 1.0 / ratio);
        const auto reach = kernelZeroCrossings / cutoff;
        // The newest input frame under the kernel. If it has not arrived, the position stays put
        // and the next call resumes with this same output frame.
        const auto last = positionFrame + (int64_t) std::floor (positionFraction + reach);

        if (last >= framesWritten)
            break;

        // Just after a reset this is negative; masking then lands at the ring's end, which still
        // holds the zeros from reset() because write() keeps clear of it.
        const auto first = positionFrame + (int64_t) std::ceil (positionFraction - reach);
        const auto taps = (int) (last - first + 1);
        const auto firstOffset = ((double) (first - positionFrame) - positionFraction) * cutoff;

        // Scaling by the cutoff keeps the level steady as the kernel widens: at ratio 2 the taps
        // lie 0.425 crossings apart, so unscaled weights would sum to about 2.35.
        for (int tap = 0; tap < taps; ++tap)
            weights[(size_t) tap] = (float) cutoff * kernelAt (std::abs (firstOffset + tap * cutoff));

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* ring = history.data() + (size_t) channel * ringSize;
            float sum = 0.0f;

            for (int tap = 0; tap < taps; ++tap)
                sum += weights[(size_t) tap] * ring[(first + tap) & historyMask];

            output[channel][produced] = sum;
        }

        ++produced;
        positionFraction += ratio;
        // Carries whole frames over so the fraction stays below 1 and keeps its precision: 10 +
        // 0.75 at ratio 1.5 becomes 12 + 0.25.
        const auto whole = std::floor (positionFraction);
        positionFrame += (int64_t) whole;
        positionFraction -= whole;
    }

    return produced;
}
