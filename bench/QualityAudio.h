#pragma once

/** The sounds the pitch-quality benchmark reads, writes and makes: audio files, sources at the
    render rate, plain resampling and the test click. */
#include <juce_audio_formats/juce_audio_formats.h>

namespace pitchbench
{
constexpr double sourceLeadSeconds = 0.05; // silence before each source, so that pre-echo has room
constexpr double clickAtMs = 4.5;
constexpr double clickSoundSeconds = 0.2;
constexpr float clickLevel = 0.5f;

/** A file's audio and its rate; an empty buffer when the file cannot be read. */
[[nodiscard]] juce::AudioBuffer<float> readFile (const juce::File& file, double& fileRate);

/** Writes a 24-bit WAV, replacing any file there; throws when it cannot. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double fileRate);

/** The first channel of a sound at the render rate (JUCE's Lagrange interpolator when its file
    has another rate) on both channels, after sourceLeadSeconds of silence. */
[[nodiscard]] juce::AudioBuffer<float> asRenderSource (const juce::AudioBuffer<float>& audio, double fileRate, double rate);

/** The first channel of a sound resampled by a pitch ratio with JUCE's windowed-sinc
    interpolator: the pitch moved exactly, the length divided by the ratio. */
[[nodiscard]] juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& sound, double pitchRatio);

/** A single sample of clickLevel clickAtMs into clickSoundSeconds of silence, on both channels. */
[[nodiscard]] juce::AudioBuffer<float> clickSound (double rate);
} // namespace pitchbench
