/*
 * Generates test audio and reads CPU clocks for benchmarks. A fixed random seed makes the signals
 * the same on every run, and repeatedKicks tiles copies of one syntheticKick. The clocks have no
 * meaningful zero, so callers subtract two readings of the same clock.
 */
#include "BenchSignals.h"

#include <ctime>

namespace bench
{
juce::AudioBuffer<float> syntheticKick (double rate, double seconds, double startHz, double endHz, float click, int channels)
{
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> kick (channels, length);
    juce::Random random (42);

    for (int c = 0; c < channels; ++c)
    {
        double phase = 0.25 * c;
        auto* out = kick.getWritePointer (c);

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / (double) length;
            // t runs from 0 towards 1 over the whole kick, so sweep and decay stretch with its
            // length: from 180 to 50 Hz, a tenth of the way in gives 50 + 130 * exp (-1.2), about
            // 89 Hz. The phase is summed sample by sample because the frequency keeps changing.
            const auto frequency = endHz + (startHz - endHz) * std::exp (-12.0 * t);
            phase += frequency / rate;
            const auto body = std::sin (juce::MathConstants<double>::twoPi * phase) * std::exp (-4.0 * t);
            const auto clickLevel = i < (int) (0.004 * rate) ? click * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;
            out[i] = 0.8f * (float) body + clickLevel;
        }
    }

    return kick;
}

juce::AudioBuffer<float> repeatedKicks (double rate, double totalSeconds, double period, int channels)
{
    const auto kick = syntheticKick (rate, period, 180.0, 50.0, 0.5f, channels);
    juce::AudioBuffer<float> audio (channels, (int) (totalSeconds * rate));
    audio.clear();

    // The kick is as long as the period, so copies sit end to end and the last is cut to fit. The
    // period must cover at least one sample, or start would not advance.
    for (int start = 0; start < audio.getNumSamples(); start += kick.getNumSamples())
        for (int c = 0; c < channels; ++c)
            audio.copyFrom (c, start, kick, c, 0, std::min (kick.getNumSamples(), audio.getNumSamples() - start));

    return audio;
}

juce::AudioBuffer<float> tone (double rate, double frequency, double seconds, int channels)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return audio;
}

double threadCpuSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

double processCpuSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}
} // namespace bench
