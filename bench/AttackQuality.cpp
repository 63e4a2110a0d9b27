/*
 * Turns the start of a sound into a few numbers and scores how the start of a processed copy
 * differs. measureAttack builds a smoothed envelope, finds its peak and places the times and the
 * energy window by fractions of that peak. compareAttack works on two such results and reuses
 * their stored envelopes, so both must have been measured at the rate it is given. The impulse
 * calculation at the end is independent of the rest, and no state is kept between calls.
 */
#include "AttackQuality.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <juce_dsp/juce_dsp.h>

namespace quality
{
namespace
{
constexpr double smoothingMs = 1.0;
constexpr double onsetFraction = 0.1;
constexpr double riseEndFraction = 0.9;
constexpr double energyWindowMs = 3.0;
constexpr double correlationLeadMs = 1.0;
constexpr double correlationSpanMs = 30.0;
constexpr double floorDb = -120.0;

// Returns the envelope's size when no value reaches the level. measureAttack asks for fractions of
// this envelope's own positive peak, so there a match is found.
int firstReaching (const std::vector<double>& envelope, double level)
{
    for (size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] >= level)
            return (int) i;
    return (int) envelope.size();
}

std::vector<double> movingAverage (const std::vector<double>& values, int width)
{
    // Prefix sums make each average one subtraction, whatever the width. An even width leans one
    // sample to the past: 44 covers i - 22 to i + 21.
    const auto half = width / 2;
    std::vector<double> prefix (values.size() + 1, 0.0);
    for (size_t i = 0; i < values.size(); ++i)
        prefix[i + 1] = prefix[i] + values[i];

    std::vector<double> out (values.size());
    const auto n = (int) values.size();
    for (int i = 0; i < n; ++i)
    {
        const auto from = std::max (0, i - half);
        const auto to = std::min (n, i - half + width);
        // Divides by the full width at the ends too, so samples beyond the sound count as zeros
        // and the envelope tapers there.
        out[(size_t) i] = (prefix[(size_t) to] - prefix[(size_t) from]) / width;
    }
    return out;
}

double envelopeAt (const std::vector<double>& envelope, int index)
{
    // Zero outside the sound lets compareAttack's window start before sample 0 or run past a
    // shorter envelope.
    return index >= 0 && index < (int) envelope.size() ? envelope[(size_t) index] : 0.0;
}
} // namespace

std::vector<double> attackEnvelope (const float* samples, int numSamples, double rate)
{
    if (numSamples <= 0)
        return {};

    // At least twice the length, so zeros separate the sound's end from its start in the circular
    // transform: 1000 samples take order 11, 2048 points.
    auto order = 1;
    while ((1 << order) < 2 * numSamples)
        ++order;
    const auto size = 1 << order;

    std::vector<std::complex<float>> time ((size_t) size), spectrum ((size_t) size);
    for (int i = 0; i < numSamples; ++i)
        time[(size_t) i] = samples[i];

    juce::dsp::FFT fft (order);
    fft.perform (time.data(), spectrum.data(), false);

    // The analytic signal: negative frequencies removed, positive ones doubled.
    for (int k = 1; k < size / 2; ++k)
        spectrum[(size_t) k] *= 2.0f;
    // Bins 0 and size / 2 have no separate negative twin, so they are neither doubled nor cleared.
    for (int k = size / 2 + 1; k < size; ++k)
        spectrum[(size_t) k] = 0.0f;

    fft.perform (spectrum.data(), time.data(), true);

    std::vector<double> magnitude ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        magnitude[(size_t) i] = std::abs (time[(size_t) i]);

    return movingAverage (magnitude, std::max (1, (int) std::lround (smoothingMs * rate / 1000.0)));
}

AttackMeasures measureAttack (const float* samples, int numSamples, double rate)
{
    AttackMeasures m;
    m.envelope = attackEnvelope (samples, numSamples, rate);
    if (m.envelope.empty())
        return m;

    const auto peakAt = (int) (std::max_element (m.envelope.begin(), m.envelope.end()) - m.envelope.begin());
    const auto peak = m.envelope[(size_t) peakAt];
    // Silence keeps the default times and level, though its envelope is already stored.
    if (peak <= 0.0)
        return m;

    const auto toMs = 1000.0 / rate;
    const auto onset = firstReaching (m.envelope, onsetFraction * peak);
    m.onsetMs = onset * toMs;
    m.riseMs = (firstReaching (m.envelope, riseEndFraction * peak) - onset) * toMs;
    m.peakMs = (peakAt - onset) * toMs;

    // The envelope rises ahead of a sharp onset (the Hilbert transform's 1/t spread reaches a
    // tenth of the peak some milliseconds before a bass note starts out of silence), so the
    // energy counts from the first sample at or after it that reaches the same level.
    auto start = onset;
    while (start < numSamples && std::abs (samples[start]) < onsetFraction * peak)
        ++start;
    // At 44.1 kHz the window is 132 samples, cut short if the sound ends first.
    const auto end = std::min (numSamples, start + (int) std::lround (energyWindowMs * rate / 1000.0));
    double energy = 0.0;
    for (int i = start; i < end; ++i)
        energy += (double) samples[i] * samples[i];
    // The energy is a sum, not a mean: 132 samples at 0.5 give 33, or 15.2 dB. It therefore grows
    // with the sample rate.
    m.first3msDb = energy > 0.0 ? std::max (floorDb, 10.0 * std::log10 (energy)) : floorDb;
    return m;
}

AttackChange compareAttack (const AttackMeasures& original, const AttackMeasures& shifted, double rate)
{
    AttackChange change;
    change.onsetMs = shifted.onsetMs - original.onsetMs;
    change.riseMs = shifted.riseMs;
    change.riseRatio = original.riseMs > 0.0 ? shifted.riseMs / original.riseMs : 1.0;
    change.peakLateMs = shifted.peakMs - original.peakMs;
    change.first3msDb = shifted.first3msDb - original.first3msDb;

    // Negative when the original's onset lies less than 1 ms into the sound.
    const auto from = (int) std::lround ((original.onsetMs - correlationLeadMs) * rate / 1000.0);
    const auto to = from + (int) std::lround ((correlationLeadMs + correlationSpanMs) * rate / 1000.0);
    double sumA = 0.0, sumB = 0.0, sumAA = 0.0, sumBB = 0.0, sumAB = 0.0;
    const auto n = (double) (to - from);
    for (int i = from; i < to; ++i)
    {
        const auto a = envelopeAt (original.envelope, i);
        const auto b = envelopeAt (shifted.envelope, i);
        sumA += a;
        sumB += b;
        sumAA += a * a;
        sumBB += b * b;
        sumAB += a * b;
    }
    // A Pearson correlation: a copy at half the level but of the same shape still scores 1. A flat
    // envelope has no spread and scores 0.
    const auto covariance = sumAB - sumA * sumB / n;
    const auto spread = std::sqrt (std::max (0.0, sumAA - sumA * sumA / n) * std::max (0.0, sumBB - sumB * sumB / n));
    change.correlation = spread > 0.0 ? covariance / spread : 0.0;
    return change;
}

double resampledImpulsePeak (double pitchRatio)
{
    // Output sample n reads the input at n * ratio, so the read nearest the impulse lies anywhere
    // from 0 to half a ratio away from it: the mean over those distances.
    const auto cutoff = std::min (1.0, 1.0 / pitchRatio);
    constexpr int steps = 64;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        // Taking the middle of each step keeps x above zero, so the division is defined. For ratio
        // 2 the cutoff is 0.5 and x runs up to pi / 2, giving a mean of about 0.436.
        const auto x = juce::MathConstants<double>::pi * cutoff * (0.5 * pitchRatio * (i + 0.5) / steps);
        sum += cutoff * std::sin (x) / x;
    }
    return sum / steps;
}
} // namespace quality
