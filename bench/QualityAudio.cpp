/*
 * Reads and writes audio files and makes the signals that the quality benchmark shifts. A recorded
 * kick passes through readFile, asRenderSource and writeWav in turn, so the engines and tools
 * later load the same WAV at the render rate. The resampled sound and the click serve as
 * references with a known pitch or position.
 */
#include "QualityAudio.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace pitchbench
{
namespace
{
constexpr int wavBits = 24;
constexpr int sincTailFrames = 64; // input the windowed-sinc interpolator reads ahead of its output
} // namespace

juce::AudioBuffer<float> readFile (const juce::File& file, double& fileRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The caller's fileRate is left untouched here, so the empty buffer has to be checked first.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    fileRate = reader->sampleRate;
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double fileRate)
{
    // FileOutputStream adds to the end of an existing file, so the old one must be removed before
    // it is opened.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), fileRate, (unsigned int) audio.getNumChannels(), wavBits, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> asRenderSource (const juce::AudioBuffer<float>& audio, double fileRate, double rate)
{
    const auto lead = (int) (sourceLeadSeconds * rate);
    // Input frames per output frame: 88200 Hz to 44100 Hz gives 2, so 88200 frames become 44100,
    // after 2205 frames of lead.
    const auto ratio = fileRate / rate;
    const auto frames = (int) std::floor (audio.getNumSamples() / ratio);
    juce::AudioBuffer<float> out (2, lead + frames);
    out.clear();
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, audio.getReadPointer (0), out.getWritePointer (0, lead), frames);
    out.copyFrom (1, 0, out, 0, 0, out.getNumSamples());
    return out;
}

juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& sound, double pitchRatio)
{
    // The input padded with silence, so that the interpolator's look-ahead never reads past it.
    juce::AudioBuffer<float> padded (1, sound.getNumSamples() + sincTailFrames);
    padded.clear();
    padded.copyFrom (0, 0, sound, 0, 0, sound.getNumSamples());

    // An octave up has a ratio of 2, so 1000 frames become 500.
    const auto frames = (int) std::floor (sound.getNumSamples() / pitchRatio);
    juce::AudioBuffer<float> out (1, frames);
    juce::WindowedSincInterpolator interpolator;
    interpolator.process (pitchRatio, padded.getReadPointer (0), out.getWritePointer (0), frames);
    return out;
}

juce::AudioBuffer<float> clickSound (double rate)
{
    juce::AudioBuffer<float> sound (2, (int) std::lround (clickSoundSeconds * rate));
    sound.clear();
    // At 44.1 kHz, 4.5 ms is 198.45 frames, so the click lands on frame 198 of 8820.
    const auto at = (int) std::lround (clickAtMs * rate / 1000.0);
    for (int c = 0; c < 2; ++c)
        sound.setSample (c, at, clickLevel);
    return sound;
}
} // namespace pitchbench
