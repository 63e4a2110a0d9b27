/*
 * Estimates the pitch of a sample by autocorrelation and returns it as a note in the octave from
 * 60 to 71, or nothing when the sample is empty or too short to judge. A short stretch after the
 * attack is mixed to mono and windowed, then compared with itself at each lag in the search range.
 * The lag that matches best is taken as the period.
 */
#include "RootDetector.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int minSampleLength = 512;
constexpr int minWindowLength = 256;
constexpr double skipSeconds = 0.02;
constexpr double windowSeconds = 0.18;
constexpr double highestFrequency = 400.0;
constexpr double lowestFrequency = 30.0;
constexpr double minRootFrequency = 20.0;
constexpr double maxRootFrequency = 2000.0;
constexpr int rootOctaveBase = 60;
// Above this rate every k-th sample still resolves 30..400 Hz; it also bounds the work a file
// claiming an absurd rate (FLAC allows a megahertz) can ask of the message thread.
constexpr double maxAnalysisRate = 96000.0;

/** The windowed mono mix of n points from start, taking every step-th sample. */
std::vector<float> windowedMix (const juce::AudioBuffer<float>& sample, int start, int n, int step)
{
    // The caller ensures n is at least minWindowLength, so the division by n - 1 below is never by
    // zero.
    std::vector<float> x ((size_t) n, 0.0f);
    const auto numChannels = sample.getNumChannels();

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            sum += sample.getSample (c, start + i * step);

        const auto hann = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (n - 1)));
        x[(size_t) i] = sum / (float) numChannels * hann;
    }

    return x;
}
} // namespace

std::optional<int> detectRootNote (const juce::AudioBuffer<float>& sample, double fileRate)
{
    if (sample.getNumChannels() < 1 || fileRate <= 0.0)
        return std::nullopt;

    // Everything below counts in analysed points, every step-th sample of the file.
    const auto step = fileRate > maxAnalysisRate ? (int) std::ceil (fileRate / maxAnalysisRate) : 1;
    // At 192000 Hz the step is 2, so the rate here is 96000; lengths and lags below follow this
    // rate, not the file's.
    const auto sampleRate = fileRate / step;
    const auto length = sample.getNumSamples() / step;

    if (length < minSampleLength)
        return std::nullopt;

    const auto offset = std::min ((int) (sampleRate * skipSeconds), length - 1);
    const auto window = (int) (sampleRate * windowSeconds);
    const auto afterOffset = std::min (window, length - offset);

    // A sample too short to leave minSampleLength points after the skip is analysed from its
    // beginning, attack included.
    const auto start = afterOffset >= minSampleLength ? offset : 0;
    const auto n = afterOffset >= minSampleLength ? afterOffset : std::min (window, length);

    if (n < minWindowLength)
        return std::nullopt;

    const auto x = windowedMix (sample, start * step, n, step);

    auto lagLow = (int) (sampleRate / highestFrequency);
    if (lagLow < 3)
        lagLow = 2;
    const auto lagHigh = std::min ((int) (sampleRate / lowestFrequency), n - 1);

    if (lagLow >= lagHigh)
        return std::nullopt;

    int bestLag = lagLow;
    double bestCorrelation = -std::numeric_limits<double>::infinity();

    for (int lag = lagLow; lag <= lagHigh; ++lag)
    {
        double r = 0.0;
        for (int k = 0; k < n - lag; ++k)
            r += (double) x[(size_t) (lag + k)] * x[(size_t) k];

        // Longer lags sum fewer products and ties keep the earlier lag, which favours one period
        // over its multiples.
        if (r > bestCorrelation)
        {
            bestCorrelation = r;
            bestLag = lag;
        }
    }

    const auto frequency = sampleRate / bestLag;

    if (frequency < minRootFrequency || frequency > maxRootFrequency)
        return std::nullopt;

    const auto midiNote = (int) std::round (12.0 * std::log2 (frequency / 440.0) + 69.0);
    // Only the pitch class survives: at 44100 Hz a lag of 441 is 100 Hz, note 43, returned as 67.
    return rootOctaveBase + ((midiNote % 12) + 12) % 12;
}
