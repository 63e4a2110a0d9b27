#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/ThudcraftAudioProcessor.h"

/** What the fuzz targets share: a small generated kick, a processor prepared to play, and a note
    rendered through it with every output sample checked. */
namespace FuzzAudio
{
constexpr double hostRate = 22050.0;
constexpr int blockSize = 256;
constexpr double kickRate = 22050.0;
// 441 frames: below the 512 that root detection needs, which would otherwise take most of the
// time of every input that loads the kick.
constexpr double kickSeconds = 0.02;
constexpr int note = 60;

/** A decaying 60 Hz tone with a click at the start, on two channels. */
[[nodiscard]] juce::AudioBuffer<float> kick();

/** Writes audio as a WAV file of the given bit depth (32 is float), creating its folder; false
    when it cannot. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bitsPerSample = 16);

/** Gives the processor a stereo output at hostRate and blockSize and prepares it. */
void prepare (ThudcraftAudioProcessor& processor);

/** Where a buffer first holds NaN or infinity, or empty when every sample is finite. */
[[nodiscard]] juce::String findNonFinite (const juce::AudioBuffer<float>& audio, const juce::String& what);

/** Plays a note for numSamples (released half-way) and checks every output sample; empty when
    all of them are finite. */
[[nodiscard]] juce::String renderNote (ThudcraftAudioProcessor& processor, int numSamples);
} // namespace FuzzAudio
