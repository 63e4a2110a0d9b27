#include "SpectralStretcher.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <juce_core/juce_core.h>

namespace spectral
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Below this power relative to the current frame, a peak's bin in the previous frame holds too
    little of the partial for its phase to mean anything (an onset, or the first frame after reset). */
constexpr float previousFramePowerFloor = 1.0e-8f;

/** Power, relative to the loudest bin of the frame, below which a local maximum is not a peak. */
constexpr float relativePeakFloor = 1.0e-10f;

/** x wrapped to -pi..pi. */
double wrapPhase (double x) noexcept
{
    return x - twoPi * std::nearbyint (x * (1.0 / twoPi));
}

/** Catmull-Rom weights for the points before, at, after and two after a position t (0..1) past a
    sample; at t = 0 they are exactly 0, 1, 0, 0. */
std::array<float, 4> catmullRomWeights (float t) noexcept
{
    const auto t2 = t * t, t3 = t2 * t;
    return { 0.5f * (-t3 + 2.0f * t2 - t), 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f), 0.5f * (-3.0f * t3 + 4.0f * t2 + t),
             0.5f * (t3 - t2) };
}

/** The fractional position of a magnitude peak from a parabola through the log power of the bin
    and its neighbours, in bins from the peak bin. */
float parabolicOffset (const float* power, int bin) noexcept
{
    constexpr float powerFloor = 1.0e-30f;
    const auto below = std::log (power[bin - 1] + powerFloor);
    const auto centre = std::log (power[bin] + powerFloor);
    const auto above = std::log (power[bin + 1] + powerFloor);
    const auto curvature = below - 2.0f * centre + above;

    if (curvature >= 0.0f)
        return 0.0f;

    return std::clamp (0.5f * (below - above) / curvature, -0.5f, 0.5f);
}
} // namespace

SpectralStretcher::SpectralStretcher() = default;
SpectralStretcher::~SpectralStretcher() = default;

void SpectralStretcher::presetDefault (int channels, float sampleRate)
{
    constexpr float blockSeconds = 0.12f;
    constexpr float intervalSeconds = 0.03f;
    configure (channels, (int) std::lround (blockSeconds * sampleRate), (int) std::lround (intervalSeconds * sampleRate));
}

void SpectralStretcher::configure (int channels, int blockSamplesToUse, int intervalSamplesToUse)
{
    numChannels = std::max (0, channels);
    blockLength = std::max (minimumBlockSamples, blockSamplesToUse);
    interval = std::clamp (intervalSamplesToUse, 1, blockLength / 2);
    fftSize = juce::nextPowerOfTwo (blockLength);
    numBins = fftSize / 2 + 1;
    fft.prepare (juce::roundToInt (std::log2 (fftSize)));

    // Periodic Hann: symmetric about the centre sample, so the centred frame has zero phase.
    analysisWindow.resize ((size_t) blockLength);
    for (int i = 0; i < blockLength; ++i)
        analysisWindow[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / blockLength));

    // Every output frame gets one term per frame covering it, all at window positions congruent
    // modulo the interval; dividing by their sum makes the terms add up to one. The unscaled
    // inverse transform's factor of fftSize comes off here too.
    std::vector<double> overlapSums ((size_t) interval, 0.0);
    for (int i = 0; i < blockLength; ++i)
        overlapSums[(size_t) (i % interval)] += (double) analysisWindow[(size_t) i] * analysisWindow[(size_t) i];

    synthesisWindow.resize ((size_t) blockLength);
    for (int i = 0; i < blockLength; ++i)
        synthesisWindow[(size_t) i] = (float) (analysisWindow[(size_t) i] / overlapSums[(size_t) (i % interval)] / fftSize);

    inputMask = (uint32_t) fftSize - 1;
    outputMask = (uint32_t) (2 * fftSize) - 1;
    inputRing.assign ((size_t) numChannels * (inputMask + 1), 0.0f);
    outputRing.assign ((size_t) numChannels * (outputMask + 1), 0.0f);

    const auto channelBins = (size_t) numChannels * (size_t) numBins;
    spectra.assign (channelBins, {});
    previousSpectra.assign (channelBins, {});
    transposedSpectra.assign (channelBins, {});
    rotations.assign (channelBins, 0.0f);

    magnitudes.assign ((size_t) numBins, 0.0f);
    extendedSpectrum.assign ((size_t) numBins + 3, {});
    peakBins.assign ((size_t) numBins, 0);
    regionStarts.assign ((size_t) numBins + 1, 0);
    peakShifts.assign ((size_t) numBins, 0.0f);
    peakRotations.assign ((size_t) numBins, 0.0f);

    reset();
}

void SpectralStretcher::reset()
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0f);
    std::fill (outputRing.begin(), outputRing.end(), 0.0f);
    std::fill (previousSpectra.begin(), previousSpectra.end(), Complex{});
    std::fill (rotations.begin(), rotations.end(), 0.0f);
    framesStreamed = 0;

    // Frames are placed so that one is centred on the first frame after reset: a sound that
    // starts there (a click) lands in the middle of a window rather than near its edge.
    if (interval > 0)
    {
        const auto phase = (blockLength / 2) % interval;
        framesUntilNextFrame = phase == 0 ? interval : phase;
    }
}

void SpectralStretcher::setTransposeSemitones (float semitones, float tonalityLimit)
{
    setTransposeFactor (std::exp2 (semitones / 12.0f), tonalityLimit);
}

void SpectralStretcher::setTransposeFactor (float newFactor, float)
{
    // A non-finite or non-positive ratio has no meaning; keep the last one.
    if (std::isfinite (newFactor) && newFactor > 0.0f)
        factor = std::clamp (newFactor, minimumFactor, maximumFactor);
}

void SpectralStretcher::process (const float* const* input, int inputFrames, float* const* output, int outputFrames)
{
    const auto frames = std::max (0, std::min (inputFrames, outputFrames));

    if (fft.size() == 0)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            std::fill (output[channel], output[channel] + std::max (0, outputFrames), 0.0f);

        return;
    }

    stream (input, output, frames);

    for (int channel = 0; channel < numChannels; ++channel)
        std::fill (output[channel] + frames, output[channel] + std::max (frames, outputFrames), 0.0f);
}

void SpectralStretcher::outputSeek (const float* const* input, int inputFrames)
{
    if (fft.size() > 0)
        stream (input, nullptr, std::max (0, inputFrames));
}

void SpectralStretcher::stream (const float* const* input, float* const* output, int numFrames) noexcept
{
    const auto inputRingSize = (size_t) inputMask + 1;
    const auto outputRingSize = (size_t) outputMask + 1;
    int done = 0;

    while (done < numFrames)
    {
        const auto chunk = std::min (numFrames - done, framesUntilNextFrame);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* source = input[channel] + done;
            auto* destination = output != nullptr ? output[channel] + done : nullptr;
            auto* in = inputRing.data() + (size_t) channel * inputRingSize;
            auto* out = outputRing.data() + (size_t) channel * outputRingSize;

            for (int i = 0; i < chunk; ++i)
            {
                const auto position = framesStreamed + (uint32_t) i;
                in[position & inputMask] = source[i];

                auto& sum = out[(position - (uint32_t) blockLength) & outputMask];
                if (destination != nullptr)
                    destination[i] = sum;
                sum = 0.0f;
            }
        }

        framesStreamed += (uint32_t) chunk;
        framesUntilNextFrame -= chunk;
        done += chunk;

        if (framesUntilNextFrame == 0)
        {
            runFrame();
            framesUntilNextFrame = interval;
        }
    }
}

int SpectralStretcher::findOnset (uint32_t blockStart, int firstChannel, int endChannel) const noexcept
{
    const auto inputRingSize = (size_t) inputMask + 1;
    const auto sampleAt = [&] (int channel, int i)
    { return std::abs (inputRing[(size_t) channel * inputRingSize + ((blockStart + (uint32_t) i) & inputMask)]); };

    float loudest = 0.0f;
    for (int channel = firstChannel; channel < endChannel; ++channel)
        for (int i = 0; i < blockLength; ++i)
            loudest = std::max (loudest, sampleAt (channel, i));

    if (loudest < onsetSilence)
        return -1;

    // The first frame at -40 dB, and whether the sound reaches -20 dB right after it.
    const auto firstReaching = [&] (float level)
    {
        for (int i = 0; i < blockLength; ++i)
            for (int channel = firstChannel; channel < endChannel; ++channel)
                if (sampleAt (channel, i) >= level)
                    return i;
        return blockLength;
    };
    const auto start = firstReaching (onsetStartShare * loudest);
    const auto risen = firstReaching (onsetRisenShare * loudest);
    const auto fade = onsetFadeFrames();
    return start >= fade && risen - start <= onsetRiseFrames() ? start : -1;
}

float SpectralStretcher::onsetGate (int frameIndex, int onset) const noexcept
{
    if (onset < 0 || frameIndex >= onset)
        return 1.0f;

    const auto fade = onsetFadeFrames();
    return frameIndex <= onset - fade ? 0.0f : (float) (frameIndex - (onset - fade)) / (float) fade;
}

float SpectralStretcher::attackShare (int frameIndex, int onset) const noexcept
{
    const auto fromOnset = frameIndex - onset;
    const auto length = attackFrames();
    if (fromOnset < 0 || fromOnset >= 2 * length)
        return 0.0f;
    if (fromOnset < length)
        return 1.0f;
    // A raised-cosine fade over as long again, so that the boost ends without a step.
    return 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) (fromOnset - length) / (float) length);
}

float SpectralStretcher::attackScale (const Precise* timeResult, int onset) const noexcept
{
    const auto halfBlock = blockLength / 2;
    const auto fftMask = (uint32_t) fftSize - 1;
    double all = 0.0, kept = 0.0, shared = 0.0, sharedSquared = 0.0;
    for (int i = 0; i < blockLength; ++i)
    {
        const auto value = timeResult[((uint32_t) (i - halfBlock)) & fftMask];
        const auto energy = std::norm (value) * (double) synthesisWindow[(size_t) i] * synthesisWindow[(size_t) i];
        const auto gate = (double) onsetGate (i, onset);
        const auto share = (double) attackShare (i, onset);
        all += energy;
        kept += energy * gate * gate;
        shared += energy * share;
        sharedSquared += energy * share * share;
    }
    // Scaled by 1 + x share, the attack gains 2 x shared + x^2 sharedSquared of energy: what the
    // gate left out.
    if (sharedSquared <= 0.0)
        return 1.0f;
    const auto missing = std::max (0.0, all - kept);
    const auto x = (std::sqrt (shared * shared + sharedSquared * missing) - shared) / sharedSquared;
    return (float) std::min (maxAttackScale, 1.0 + x);
}

void SpectralStretcher::runFrame() noexcept
{
    const auto halfBlock = blockLength / 2;
    // A frame holding a sharp onset after near-silence would spread the onset's energy over the
    // whole window, ahead of it too: its part before the onset is left out (a phase vocoder's
    // pre-echo, and the smeared attack that follows from it).
    const auto onset = findOnset (framesStreamed - (uint32_t) blockLength, 0, numChannels);
    const auto lastBin = numBins - 1;
    const auto fftMask = (uint32_t) fftSize - 1;
    const auto blockStart = framesStreamed - (uint32_t) blockLength;
    const auto inputRingSize = (size_t) inputMask + 1;
    const auto outputRingSize = (size_t) outputMask + 1;

    for (int first = 0; first < numChannels; first += 2)
    {
        const auto second = first + 1;
        const auto paired = second < numChannels;
        const auto* inFirst = inputRing.data() + (size_t) first * inputRingSize;
        const auto* inSecond = paired ? inputRing.data() + (size_t) second * inputRingSize : inFirst;

        // Window centre at time zero; the rest of the transform is zero padding.
        auto* timeSignal = fft.input();
        std::fill (timeSignal + (blockLength - halfBlock), timeSignal + (fftSize - halfBlock), Precise{});
        for (int i = 0; i < blockLength; ++i)
        {
            const auto source = (blockStart + (uint32_t) i) & inputMask;
            const auto w = analysisWindow[(size_t) i];
            timeSignal[((uint32_t) (i - halfBlock)) & fftMask] = { w * inFirst[source], paired ? w * inSecond[source] : 0.0f };
        }

        fft.transform (false);

        // The spectra of the real and imaginary parts: the even and odd parts under conjugate mirroring.
        const auto* frequencies = fft.output();
        auto* spectrumFirst = spectrumOf (first);
        auto* spectrumSecond = paired ? spectrumOf (second) : nullptr;
        for (int k = 0; k < numBins; ++k)
        {
            const auto z = frequencies[k];
            const auto mirrored = std::conj (frequencies[((uint32_t) (fftSize - k)) & fftMask]);
            spectrumFirst[k] = Complex (0.5 * (z + mirrored));
            if (paired)
                spectrumSecond[k] = Complex (Precise (0.0, -0.5) * (z - mirrored));
        }

        // Each channel lines its rotations up on its own onset, so that it comes out as if
        // processed alone and every channel's click stays where it was.
        transposeChannel (first, findOnset (blockStart, first, first + 1));
        if (paired)
            transposeChannel (second, findOnset (blockStart, second, second + 1));

        auto* outFirst = transposedSpectrumOf (first);
        auto* outSecond = paired ? transposedSpectrumOf (second) : nullptr;
        for (auto* spectrum : { outFirst, outSecond })
        {
            if (spectrum != nullptr)
            {
                spectrum[0].imag (0.0f);
                spectrum[lastBin].imag (0.0f);
            }
        }

        // Back to one complex signal: the first channel's spectrum plus i times the second's.
        auto* frequencySignal = fft.input();
        for (int k = 0; k < numBins; ++k)
        {
            const auto a = outFirst[k];
            const auto b = paired ? outSecond[k] : Complex{};
            frequencySignal[k] = { a.real() - b.imag(), a.imag() + b.real() };
            if (k > 0 && k < lastBin)
                frequencySignal[fftSize - k] = { a.real() + b.imag(), b.real() - a.imag() };
        }

        fft.transform (true);
        const auto* timeResult = fft.output();

        auto* sumFirst = outputRing.data() + (size_t) first * outputRingSize;
        auto* sumSecond = paired ? outputRing.data() + (size_t) second * outputRingSize : nullptr;
        const auto scale = onset >= 0 ? attackScale (timeResult, onset) : 1.0f;
        for (int i = 0; i < blockLength; ++i)
        {
            const auto value = timeResult[((uint32_t) (i - halfBlock)) & fftMask];
            const auto destination = (blockStart + (uint32_t) i) & outputMask;
            const auto boost = onset >= 0 ? 1.0f + (scale - 1.0f) * attackShare (i, onset) : 1.0f;
            const auto w = synthesisWindow[(size_t) i] * onsetGate (i, onset) * boost;
            sumFirst[destination] += (float) (w * value.real());
            if (paired)
                sumSecond[destination] += (float) (w * value.imag());
        }
    }
}

const SpectralStretcher::Complex* SpectralStretcher::extendSpectrum (const Complex* spectrum) noexcept
{
    // A real signal's half spectrum continues past DC and Nyquist as its own mirror image,
    // conjugated: one bin below and two above are all the interpolation reaches.
    const auto lastBin = numBins - 1;
    auto* extended = extendedSpectrum.data() + 1;
    std::copy (spectrum, spectrum + numBins, extended);
    extended[-1] = std::conj (spectrum[1]);
    extended[numBins] = std::conj (spectrum[lastBin - 1]);
    extended[numBins + 1] = std::conj (spectrum[lastBin - 2]);
    return extended;
}

void SpectralStretcher::addInterpolatedRegion (const Complex* extended, Complex* transposed, int first, int last, int offset,
                                               const std::array<float, 4>& w, Complex turn) noexcept
{
    // Written out on interleaved floats: std::complex's operators check every product for NaN,
    // which keeps this innermost loop from being vectorised.
    const auto cosine = turn.real(), sine = turn.imag();
    auto* out = reinterpret_cast<float*> (transposed);

    for (auto j = first; j < last; ++j)
    {
        const auto* in = reinterpret_cast<const float*> (extended + (j + offset - 1));
        const auto re = w[0] * in[0] + w[1] * in[2] + w[2] * in[4] + w[3] * in[6];
        const auto im = w[0] * in[1] + w[1] * in[3] + w[2] * in[5] + w[3] * in[7];
        out[2 * j] += cosine * re - sine * im;
        out[2 * j + 1] += cosine * im + sine * re;
    }
}

void SpectralStretcher::transposeChannel (int channel, int onset) noexcept
{
    const auto* spectrum = spectrumOf (channel);
    auto* previous = previousSpectrumOf (channel);
    auto* rotation = rotations.data() + (size_t) channel * (size_t) numBins;
    auto* transposed = transposedSpectrumOf (channel);
    const auto lastBin = numBins - 1;

    for (int k = 0; k < numBins; ++k)
        magnitudes[(size_t) k] = std::norm (spectrum[k]);

    // Peaks: local maxima (the first bin of a flat top) no more than 100 dB below the loudest
    // bin. There is always one, at the first occurrence of the largest magnitude. The quieter
    // maxima are rounding noise and dither, a third of all bins in a clean tone; they join the
    // region of the peak before them instead of costing a phase estimate each.
    const auto floor = relativePeakFloor * *std::max_element (magnitudes.begin(), magnitudes.begin() + numBins);
    int numPeaks = 0;
    for (int k = 0; k < numBins; ++k)
    {
        const auto m = magnitudes[(size_t) k];
        if (m >= floor && (k == 0 || m > magnitudes[(size_t) k - 1]) && (k == lastBin || m >= magnitudes[(size_t) k + 1]))
            peakBins[(size_t) numPeaks++] = k;
    }

    // Each region runs from the lowest bin between its peak and the one before.
    regionStarts[0] = 0;
    for (int r = 1; r < numPeaks; ++r)
    {
        auto lowest = peakBins[(size_t) r - 1] + 1;
        for (auto k = lowest + 1; k < peakBins[(size_t) r]; ++k)
            if (magnitudes[(size_t) k] < magnitudes[(size_t) lowest])
                lowest = k;

        regionStarts[(size_t) r] = lowest;
    }
    regionStarts[(size_t) numPeaks] = numBins;

    // The phase a bin's centre frequency advances by in one interval, per bin of frequency.
    // Products with it reach thousands of radians at high bins, so they are formed in double.
    const auto radiansPerBin = twoPi * interval / fftSize;
    // A shift of one bin turns the frame by this many radians per sample from the frame's centre.
    const auto radiansPerSampleBin = twoPi / fftSize;
    const auto onsetFromCentre = onset - blockLength / 2;
    // Every frame over the onset lines up on it, however near its edge the onset lies: one that
    // carried its rotations on would add the attack back out of phase with the others, a
    // softer first few milliseconds and, where the partials glide fast, a body that swells late.
    const auto pinned = onset >= 0;

    for (int r = 0; r < numPeaks; ++r)
    {
        const auto k = peakBins[(size_t) r];
        auto frequency = (float) k;

        if (k > 0 && k < lastBin)
        {
            if (std::norm (previous[k]) > previousFramePowerFloor * magnitudes[(size_t) k])
            {
                const auto advance = (double) std::arg (spectrum[k] * std::conj (previous[k]));
                const auto deviation = wrapPhase (advance - k * radiansPerBin);
                frequency += (float) (deviation / radiansPerBin);
            }
            else
            {
                frequency += parabolicOffset (magnitudes.data(), k);
            }
        }

        const auto shift = (factor - 1.0f) * frequency;
        peakShifts[(size_t) r] = shift;
        peakRotations[(size_t) r] = pinned ? (float) wrapPhase (-shift * radiansPerSampleBin * onsetFromCentre)
                                           : (float) wrapPhase (rotation[k] + shift * radiansPerBin);
    }

    std::fill (transposed, transposed + numBins, Complex{});
    const auto* extended = extendSpectrum (spectrum);

    for (int r = 0; r < numPeaks; ++r)
    {
        const auto start = regionStarts[(size_t) r];
        const auto end = regionStarts[(size_t) r + 1];
        const auto shift = peakShifts[(size_t) r];
        const auto turn = std::polar (1.0f, peakRotations[(size_t) r]);

        std::fill (rotation + start, rotation + end, peakRotations[(size_t) r]);

        // Output bin j reads the analysis spectrum at j - shift: bin j + offset plus the same
        // fraction for every j in the region.
        const auto offset = (int) std::floor (-shift);
        const auto w = catmullRomWeights (-shift - (float) offset);
        const auto first = std::max (0, start - offset);
        const auto last = std::min (numBins, end - offset);
        addInterpolatedRegion (extended, transposed, first, last, offset, w, turn);
    }

    std::copy (spectrum, spectrum + numBins, previous);
}
} // namespace spectral
