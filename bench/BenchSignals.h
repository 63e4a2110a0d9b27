#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Signals and clocks shared by the benchmark programs. */
namespace bench
{
/** A synthetic kick: a sine swept down from startHz to endHz with an exponential decay over
    seconds, a short noise click at the front, slightly different on each channel. */
juce::AudioBuffer<float> syntheticKick (double rate, double seconds, double startHz, double endHz, float click, int channels = 2);

/** The same kick repeated every period seconds until totalSeconds are filled. */
juce::AudioBuffer<float> repeatedKicks (double rate, double totalSeconds, double period, int channels = 2);

/** A sine on every channel. */
juce::AudioBuffer<float> tone (double rate, double frequency, double seconds, int channels = 2);

/** CPU time consumed by the calling thread: what the work cost, whatever else the machine ran. */
double threadCpuSeconds() noexcept;

/** CPU time consumed by every thread of the program: the work of helper threads included. */
double processCpuSeconds() noexcept;
} // namespace bench
