/*
 * Synthesises repeatable test kicks and measures how a pitch-shifted kick departs from its
 * original in level, timing, length and tail pitch. measure reduces each sound to figures relative
 * to its own peak, and compare sets two of those results against each other. tailWanderCents goes
 * back to the samples, using the onset and peak that measure found, so it must be given the same
 * sound and rate. Both tail figures rest on strongestPeakHz, a windowed spectrum search within a
 * frequency band.
 */
#include "KickQuality.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <juce_dsp/juce_dsp.h>

namespace quality
{
namespace
{
constexpr double onsetDb = -20.0;
constexpr double smearStartDb = -50.0;
constexpr double endDb = -60.0;
constexpr double echoWindowSeconds = 0.03;
constexpr double tailStartSeconds = 0.15;
constexpr double tailEndSeconds = 0.4;
constexpr double tailLowHz = 20.0;
constexpr double tailHighHz = 1000.0;
constexpr double floorDb = -120.0;
// 131072 points, which at 44.1 kHz puts the bins about 0.34 Hz apart.
constexpr int transformOrder = 17;
constexpr double wanderWindowSeconds = 0.1;
constexpr double wanderFloorDb = -40.0;
// Short of an octave, so a component exactly an octave above or below the expected tail stays
// outside the search band.
constexpr double wanderSearchSemitones = 11.0;

double gain (double db)
{
    // Amplitude decibels: -20 gives 0.1 and -60 gives 0.001.
    return std::pow (10.0, db / 20.0);
}

double decibels (double ratio)
{
    return ratio > 0.0 ? std::max (floorDb, 20.0 * std::log10 (ratio)) : floorDb;
}

/** The first sample whose magnitude reaches level, or numSamples when none does. */
int firstReaching (const float* samples, int numSamples, double level)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (samples[i]) >= level)
            return i;
    return numSamples;
}

double rms (const float* samples, int from, int to)
{
    // Only the start is clamped, so callers must keep the end within the buffer. The mean is over
    // what remains, so a window cut at sample 0 is not diluted.
    from = std::max (from, 0);
    if (to <= from)
        return 0.0;

    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (to - from));
}
} // namespace

const std::vector<KickShape>& generatedKicks()
{
    static const std::vector<KickShape> kicks{
        { "electronic", 180.0, 52.0, 0.06, 0.09, 0.8, 0.15 },
        { "acoustic", 140.0, 62.0, 0.03, 0.06, 0.5, 0.4 },
        { "808", 110.0, 45.0, 0.08, 0.25, 1.5, 0.05 },
    };
    return kicks;
}

juce::AudioBuffer<float> generateKick (const KickShape& shape, double rate, double leadSeconds)
{
    const auto lead = (int) std::lround (leadSeconds * rate);
    const auto length = (int) std::lround (shape.seconds * rate);
    const auto clickLength = (int) std::lround (0.003 * rate);
    juce::AudioBuffer<float> audio (2, lead + length);
    audio.clear();

    // The fixed seed gives the same click on each call, so results can be compared between runs.
    juce::Random noise (1234);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        // At glideSeconds about 5 % of the glide is left: from 180 to 52 Hz, it has reached 58.4
        // Hz.
        const auto frequency = shape.endHz + (shape.startHz - shape.endHz) * std::exp (-t * 3.0 / shape.glideSeconds);
        // Summing the phase step by step keeps the sine continuous while its frequency moves.
        phase += juce::MathConstants<double>::twoPi * frequency / rate;
        auto value = 0.9 * std::sin (phase) * std::exp (-t / shape.decaySeconds);
        if (i < clickLength)
            value += shape.clickLevel * (2.0 * noise.nextDouble() - 1.0) * (1.0 - (double) i / clickLength);
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, lead + i, (float) value);
    }
    return audio;
}

double strongestPeakHz (const float* samples, int numSamples, double rate, double loHz, double hiHz)
{
    const auto size = 1 << transformOrder;
    // A longer stretch is cut to the transform's size and a shorter one is padded with zeros,
    // which refines the bin grid but not the resolution.
    numSamples = std::min (numSamples, size);
    if (numSamples < 16)
        return 0.0;

    // JUCE's frequency-only transform works in place and needs room for twice its size.
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        // The Hann window spans the samples, not the padded transform, so both cut ends fade to
        // zero and leak less into other bins.
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (numSamples - 1));
        data[(size_t) i] = (float) (samples[i] * window);
    }

    juce::dsp::FFT fft (transformOrder);
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    const auto binHz = rate / size;
    // These limits keep the neighbours on either side of the best bin within the spectrum for the
    // parabola below.
    const auto first = std::max (1, (int) std::ceil (loHz / binHz));
    const auto last = std::min (size / 2 - 2, (int) std::floor (hiHz / binHz));
    auto best = first;
    for (int k = first; k <= last; ++k)
        if (data[(size_t) k] > data[(size_t) best])
            best = k;

    if (data[(size_t) best] <= 0.0f)
        return 0.0;

    // A parabola through the log magnitudes of the peak bin and its neighbours.
    const auto a = std::log (std::max (1.0e-30, (double) data[(size_t) best - 1]));
    const auto b = std::log ((double) data[(size_t) best]);
    const auto c = std::log (std::max (1.0e-30, (double) data[(size_t) best + 1]));
    const auto denominator = a - 2.0 * b + c;
    // Logs of 1, 2 and 1.5 give an offset of 0.17 bin towards the higher neighbour. The best bin
    // may sit at the band's edge without being a true peak, hence the check on the curvature and
    // the clamp to half a bin.
    const auto offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (best + std::clamp (offset, -0.5, 0.5)) * binHz;
}

KickMeasures measure (const float* samples, int numSamples, double rate, double expectedTailHz)
{
    KickMeasures m;
    for (int i = 0; i < numSamples; ++i)
        m.peak = std::max (m.peak, (double) std::abs (samples[i]));

    if (m.peak <= 0.0)
        return m;

    const auto toMs = 1000.0 / rate;
    const auto onset = firstReaching (samples, numSamples, m.peak * gain (onsetDb));
    m.onsetSeconds = onset / rate;
    m.riseMs = (firstReaching (samples, numSamples, 0.9 * m.peak) - firstReaching (samples, numSamples, 0.1 * m.peak)) * toMs;
    // Time from -50 dB to the onset at -20 dB. The lower level is reached no later than the
    // higher, so this is never negative.
    m.smearMs = (onset - firstReaching (samples, numSamples, m.peak * gain (smearStartDb))) * toMs;

    const auto window = (int) std::lround (echoWindowSeconds * rate);
    const auto after = rms (samples, onset, std::min (numSamples, onset + window));
    // Compares the 30 ms before the onset with the 30 ms after it. A sound that starts at sample 0
    // has nothing before it and gets the floor.
    m.preEchoDb = after > 0.0 ? decibels (rms (samples, onset - window, onset) / after) : floorDb;

    auto last = numSamples - 1;
    const auto endLevel = m.peak * gain (endDb);
    // Scans back from the end, so a quiet gap inside the sound does not shorten it. Stopping at
    // the onset keeps the length from going negative.
    while (last > onset && std::abs (samples[last]) < endLevel)
        --last;
    m.lengthSeconds = (last - onset) / rate;

    const auto tailStart = onset + (int) std::lround (tailStartSeconds * rate);
    const auto tailEnd = std::min (numSamples, onset + (int) std::lround (tailEndSeconds * rate));
    // Needs more than 50 ms of tail, otherwise tailHz keeps its default.
    if (tailEnd - tailStart > (int) (0.05 * rate))
    {
        const auto semitone = std::exp2 (1.0 / 12.0);
        // With an expected pitch the search spans one semitone either way, 49.1 to 55.1 Hz for 52
        // Hz, so a tail further off cannot be reported at its true pitch.
        const auto low = expectedTailHz > 0.0 ? expectedTailHz / semitone : tailLowHz;
        const auto high = expectedTailHz > 0.0 ? expectedTailHz * semitone : tailHighHz;
        m.tailHz = strongestPeakHz (samples + tailStart, tailEnd - tailStart, rate, low, high);
    }

    return m;
}

Change compare (const KickMeasures& original, const KickMeasures& shifted, double semitones)
{
    Change change;
    change.peakDb = original.peak > 0.0 && shifted.peak > 0.0 ? 20.0 * std::log10 (shifted.peak / original.peak) : floorDb;
    change.riseMs = shifted.riseMs;
    change.smearMs = shifted.smearMs;
    change.preEchoDb = shifted.preEchoDb;
    change.onsetShiftMs = 1000.0 * (shifted.onsetSeconds - original.onsetSeconds);
    change.lengthRatio = original.lengthSeconds > 0.0 ? shifted.lengthSeconds / original.lengthSeconds : 0.0;
    const auto expectedHz = original.tailHz * std::exp2 (semitones / 12.0);
    // A tail expected at 104 Hz and found at 105 Hz is 16.6 cents sharp. Zero also stands for a
    // tail missing from either sound.
    change.tailCents = expectedHz > 0.0 && shifted.tailHz > 0.0 ? 1200.0 * std::log2 (shifted.tailHz / expectedHz) : 0.0;
    return change;
}

double tailWanderCents (const float* samples, int numSamples, double rate, const KickMeasures& measured, double expectedTailHz)
{
    if (expectedTailHz <= 0.0 || measured.peak <= 0.0)
        return -1.0;

    const auto window = (int) std::lround (wanderWindowSeconds * rate);
    const auto floor = measured.peak * gain (wanderFloorDb);
    const auto reach = std::exp2 (wanderSearchSemitones / 12.0);
    auto previousHz = 0.0;
    // Stays at -1 unless two successive windows yield a pitch, which tells "not measurable" from a
    // steady tail's 0.
    auto wander = -1.0;
    // Windows follow each other without overlap from 150 ms after the onset, ending at the first
    // whose RMS falls below 1 % of the sound's peak.
    for (auto from = (int) std::lround ((measured.onsetSeconds + tailStartSeconds) * rate);
         from + window <= numSamples && rms (samples, from, from + window) >= floor; from += window)
    {
        const auto hz = strongestPeakHz (samples + from, window, rate, expectedTailHz / reach, expectedTailHz * reach);
        if (hz <= 0.0)
            break;
        if (previousHz > 0.0)
            wander = std::max (wander, std::abs (1200.0 * std::log2 (hz / previousHz)));
        previousHz = hz;
    }
    return wander;
}
} // namespace quality
