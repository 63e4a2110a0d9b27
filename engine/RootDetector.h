#pragma once

#include <optional>

#include <juce_audio_basics/juce_audio_basics.h>

/** Finds the pitch class of a sample by autocorrelation of a Hann-windowed 180 ms stretch taken
    20 ms in, over periods of 30 to 400 Hz. The result is always a MIDI note in 60..71; there is
    none when the sample is too short or its strongest period lies outside 20..2000 Hz. Files above
    96 kHz are analysed at every k-th sample, which keeps the work bounded whatever rate a file
    claims. */
[[nodiscard]] std::optional<int> detectRootNote (const juce::AudioBuffer<float>& sample, double fileRate);
