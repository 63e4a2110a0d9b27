#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

/** A loaded sample: all channels of the file at the file's own rate, and where it came from.
    Never changed once it has been handed to the audio thread. */
struct LayerSample
{
    juce::AudioBuffer<float> audio;
    double fileRate = 44100.0;
    juce::String file;
    std::uint64_t id = 0; // no other sample of this process has it; 0 for no sample

    /** A new id for a sample about to be published. */
    [[nodiscard]] static std::uint64_t makeId() noexcept
    {
        static std::atomic<std::uint64_t> next{ 1 };
        return next.fetch_add (1, std::memory_order_relaxed);
    }

    [[nodiscard]] int length() const noexcept { return audio.getNumSamples(); }
    [[nodiscard]] bool isEmpty() const noexcept { return audio.getNumSamples() == 0; }

    /** Length in ms, or 0 when the rate is unknown. */
    [[nodiscard]] double lengthMs() const noexcept { return fileRate > 0.0 ? audio.getNumSamples() / fileRate * 1000.0 : 0.0; }
};
