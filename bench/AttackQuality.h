#pragma once

/** Measures of a kick's attack, shared by the quality benchmark and the tests.

    The envelope is the magnitude of the analytic signal (the Hilbert transform, taken through
    one FFT of the whole sound) smoothed by a centred 1 ms moving average. On it the onset is the
    first sample at a tenth (-20 dB) of the envelope's peak, the rise runs from 10 % to 90 % of the
    peak, and the peak time is counted from the onset. The first-3-ms energy is that of the
    samples in the 3 ms from the first sample at or after the onset that reaches a tenth of the
    envelope's peak (the envelope can rise milliseconds ahead of a sound out of silence). Two
    attacks are compared by the correlation of their envelopes over a window around the
    original's onset, so a late or softened attack scores below one. */
#include <vector>

namespace quality
{
/** The 1 ms-smoothed Hilbert envelope of a stretch of samples. */
[[nodiscard]] std::vector<double> attackEnvelope (const float* samples, int numSamples, double rate);

struct AttackMeasures
{
    std::vector<double> envelope;
    double onsetMs = 0.0;       // from the start of the sound
    double riseMs = 0.0;        // 10 % to 90 % of the envelope's peak
    double peakMs = 0.0;        // onset to the envelope's peak
    double first3msDb = -120.0; // energy of the 3 ms from the onset
};

[[nodiscard]] AttackMeasures measureAttack (const float* samples, int numSamples, double rate);

/** How a shifted attack differs from its original. */
struct AttackChange
{
    double onsetMs = 0.0;     // shifted onset minus the original's
    double riseMs = 0.0;      // the shifted attack's rise
    double riseRatio = 1.0;   // the shifted rise over the original's
    double peakLateMs = 0.0;  // the shifted onset-to-peak time minus the original's
    double first3msDb = 0.0;  // the shifted first-3-ms energy against the original's
    double correlation = 1.0; // of the envelopes from 1 ms before to 30 ms after the original's onset
};

[[nodiscard]] AttackChange compareAttack (const AttackMeasures& original, const AttackMeasures& shifted, double rate);

/** The largest sample plain band-limited resampling leaves of a unit impulse when it moves the
    pitch by a frequency ratio: an ideal low-pass at the lower of the two Nyquist frequencies,
    sampled on the output's grid, which falls anywhere against the impulse; the mean over where
    it falls. */
[[nodiscard]] double resampledImpulsePeak (double pitchRatio);
} // namespace quality
