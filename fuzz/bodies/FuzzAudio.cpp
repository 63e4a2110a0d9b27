/*
 * Generates and stores a short test sound, and drives a processor through one note in fixed-size
 * blocks. renderNote() expects a processor that prepare() has set up, and passes each block to
 * findNonFinite(), stopping at the first bad one.
 */
#include "FuzzAudio.h"

#include <cmath>

namespace FuzzAudio
{
namespace
{
constexpr double kickHz = 120.0;
constexpr double kickDecaySeconds = 0.008;
constexpr int clickSamples = 8;
} // namespace

juce::AudioBuffer<float> kick()
{
    juce::AudioBuffer<float> audio (2, (int) std::lround (kickSeconds * kickRate));

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / kickRate;
        // The decaying sine stays within 0.8, so the 0.2 added to the first samples cannot take
        // the sum past full scale. At i = 0 the sine is 0 and the value is 0.2.
        auto value = 0.8 * std::exp (-t / kickDecaySeconds) * std::sin (juce::MathConstants<double>::twoPi * kickHz * t);

        if (i < clickSamples)
            value += 0.2;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.setSample (c, i, (float) value);
    }

    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bitsPerSample)
{
    // An existing file has to go first, because a JUCE file output stream appends to what is
    // there. Deleting a file that does not exist counts as success.
    if (!file.deleteFile() || file.getParentDirectory().createDirectory().failed())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        file.createOutputStream().release(), rate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

    // The writer owns the stream; its destruction on return completes the file.
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void prepare (ThudcraftAudioProcessor& processor)
{
    processor.setPlayConfigDetails (0, 2, hostRate, blockSize);
    processor.prepareToPlay (hostRate, blockSize);
}

juce::String findNonFinite (const juce::AudioBuffer<float>& audio, const juce::String& what)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* data = audio.getReadPointer (c);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite (data[i]))
                return what + " holds " + juce::String (data[i]) + " at channel " + juce::String (c) + ", sample "
                       + juce::String (i);
    }

    return {};
}

juce::String renderNote (ThudcraftAudioProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> block (2, blockSize);
    // For numSamples = 1000 the release is at 500, which falls in the block starting at 256, at
    // offset 244. Blocks are always whole, so 1024 samples are rendered.
    const auto releaseAt = numSamples / 2;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        juce::MidiBuffer midi;

        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);

        if (start <= releaseAt && releaseAt < start + blockSize)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt - start);

        processor.processBlock (block, midi);

        if (auto problem = findNonFinite (block, "the output block at " + juce::String (start)); problem.isNotEmpty())
            return problem;
    }

    return {};
}
} // namespace FuzzAudio
