#pragma once

/** Measures of how a pitch engine treats a kick, shared by the quality benchmark and the tests.

    Every level is taken relative to the sound's own peak. The onset is where the sound first
    reaches -20 dB; the rise runs from the first sample at 10 % of the peak to the first at 90 %;
    the smear from the first sample at -50 dB to the onset; the pre-echo compares the 30 ms
    before the onset with the 30 ms after it; the length runs from the onset to the last sample
    at -60 dB; the tail's pitch is the strongest spectral peak 150 to 400 ms after the onset. */
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

namespace quality
{
/** A generated kick: a sine gliding from startHz down to endHz (exponentially, most of the way
    within glideSeconds) under an exponential decay, with a short noise click on top, after
    leadSeconds of silence. */
struct KickShape
{
    const char* name;
    double startHz, endHz, glideSeconds, decaySeconds, seconds, clickLevel;
};

/** The kicks the tests and the benchmark shift: an electronic kick, a short acoustic-like one
    with a strong click, and a long 808-like one. */
[[nodiscard]] const std::vector<KickShape>& generatedKicks();

/** A kick of a shape, the same on both channels. */
[[nodiscard]] juce::AudioBuffer<float> generateKick (const KickShape& shape, double rate, double leadSeconds = 0.05);

struct KickMeasures
{
    double peak = 0.0;          // largest absolute sample
    double onsetSeconds = 0.0;  // first sample at -20 dB
    double riseMs = 0.0;        // 10 % to 90 % of the peak
    double smearMs = 0.0;       // -50 dB to -20 dB
    double preEchoDb = -120.0;  // 30 ms before the onset against 30 ms after it
    double lengthSeconds = 0.0; // onset to the last sample at -60 dB
    double tailHz = 0.0;        // 0 when the sound ends before 150 ms after its onset
};

/** Measures one channel of a sound. With an expected tail pitch, the tail's peak is looked for
    within a semitone of it: a recorded kick's tail often holds several partials of nearly equal
    level, and which of them is the strongest can change with a shift while each partial is
    shifted right; the error is then that of the partial that was the tail. */
[[nodiscard]] KickMeasures measure (const float* samples, int numSamples, double rate, double expectedTailHz = 0.0);

/** How a shifted sound differs from its original. */
struct Change
{
    double peakDb = 0.0;       // peak of the shifted against the original's
    double riseMs = 0.0;       // the shifted sound's rise time
    double smearMs = 0.0;      // the shifted sound's smear
    double preEchoDb = -120.0; // the shifted sound's pre-echo
    double onsetShiftMs = 0.0; // shifted onset minus the original's
    double lengthRatio = 1.0;  // shifted length over the original's
    double tailCents = 0.0;    // tail pitch against the original's moved by the shift
};

[[nodiscard]] Change compare (const KickMeasures& original, const KickMeasures& shifted, double semitones);

/** How far a tail's pitch wanders: the largest difference in cents between the pitches of
    successive 100 ms windows from 150 ms after the onset, while a window's RMS stays within
    40 dB of the peak. Each window's pitch is its strongest spectral peak within an octave of
    expectedTailHz (the octaves themselves left out, so a harmonic is not taken for the tail).
    Negative when fewer than two windows have a pitch. */
[[nodiscard]] double tailWanderCents (const float* samples, int numSamples, double rate, const KickMeasures& measured,
                                      double expectedTailHz);

/** The frequency of the strongest spectral peak between loHz and hiHz in a stretch of samples
    (Hann window, zero-padded transform, interpolated between bins); 0 for an empty stretch. */
[[nodiscard]] double strongestPeakHz (const float* samples, int numSamples, double rate, double loHz, double hiHz);
} // namespace quality
