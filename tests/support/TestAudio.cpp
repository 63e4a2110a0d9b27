/*
 * Makes test signals, plays them through effects or a whole processor, and measures the result.
 * Generators return new buffers, which go either straight into an effect or, through a WAV file in
 * a temporary folder, into a layer of the rig's processor. Notes given to the rig wait in a queue
 * until the next render delivers them. The measuring functions then read level, onset, frequency
 * or sinusoid content from the rendered audio.
 */
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace test
{
// ctest runs test processes side by side: a name only this folder can have, so that no other
// process picks it too and deletes it under this one.
TempFolder::TempFolder() :
    folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("thudcraft-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::AudioBuffer<float> sine (double frequency, double seconds, double rate, float amplitude, int channels)
{
    juce::AudioBuffer<float> audio (channels, (int) std::lround (seconds * rate));

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return audio;
}

juce::AudioBuffer<float> fallingKick (const FallingKick& shape, double rate)
{
    auto audio = sine (shape.frequency, shape.seconds, rate, shape.amplitude, 2);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // The click is added after the decay is applied, so it keeps its full level wherever it
        // starts. The decay itself falls to about 0.37 of the amplitude at decayFrames.
        const auto click = i >= shape.clickStart && i < shape.clickStart + shape.clickLength ? shape.clickLevel : 0.0f;

        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, audio.getSample (c, i) * std::exp (-(float) i / shape.decayFrames) + click);
    }

    return audio;
}

juce::AudioBuffer<float> silence (int channels, int numSamples)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    audio.clear();
    return audio;
}

juce::AudioBuffer<float> noise (unsigned seed, int channels, int numSamples, float amplitude)
{
    // A fixed seed makes the noise repeatable from run to run. The channels draw from one
    // generator in turn, so they differ from each other.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    juce::AudioBuffer<float> audio (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, distribution (random));

    return audio;
}

void processRange (IEffect& effect, juce::AudioBuffer<float>& audio, int start, int length, int maxBlock)
{
    // Splits the range as a host would: 600 frames with maxBlock 256 are processed as 256, 256 and
    // 88. maxBlock must be above zero or the loop would not advance.
    for (int end = start + length; start < end; start += maxBlock)
    {
        // An effect is given at most two channels; further ones stay unprocessed.
        std::array<float*, 2> channels{};

        for (int c = 0; c < std::min (2, audio.getNumChannels()); ++c)
            channels[(size_t) c] = audio.getWritePointer (c, start);

        effect.process (channels.data(), std::min (2, audio.getNumChannels()), std::min (maxBlock, end - start));
    }
}

// Takes the audio by value, so the caller's buffer stays dry and can be compared with the result.
juce::AudioBuffer<float> render (IEffect& effect, juce::AudioBuffer<float> audio, int maxBlock)
{
    processRange (effect, audio, 0, audio.getNumSamples(), maxBlock);
    return audio;
}

juce::AudioBuffer<float> constant (float value, double seconds, double rate, int channels)
{
    juce::AudioBuffer<float> audio (channels, (int) std::lround (seconds * rate));

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, audio.getNumSamples());

    return audio;
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // JUCE opens an output stream at the end of an existing file, so an old file has to go first
    // or the new WAV would follow its data.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // JUCE writes 32-bit WAV as floating point, so samples keep their exact values, even beyond 1.
    // The writer is destroyed on return, which completes the file before the caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
    else
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());

    return file;
}

AudioFile readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // An unreadable file gives an empty result rather than a test failure, so callers have to
    // check for it.
    if (reader == nullptr)
        return {};

    AudioFile audio{ juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate,
                     reader->bitsPerSample };
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

Rig::Rig (double rate, int size) : Rig (rate, size, false) {}

Rig::Rig (double rate, int size, bool onDemand) : hostRate (rate), blockSize (size)
{
    // Chosen before prepareToPlay, so that the preparation already runs in this mode.
    if (onDemand)
        processor.renderOnlyOffline();

    processor.setPlayConfigDetails (0, 2, rate, size);
    processor.prepareToPlay (rate, size);
}

void Rig::load (int layerIndex, const juce::AudioBuffer<float>& audio, double fileRate)
{
    // The counter gives each load its own file name, so a later load does not overwrite a file
    // that an earlier one used.
    const auto file = writeWav (folder.file ("sample" + juce::String (fileCount++) + ".wav"), audio, fileRate);
    ASSERT_TRUE (layer (layerIndex).loadSample (file, processor.getFormatManager()));
}

void Rig::noteOn (int note, int velocity, int channel, int samplePosition)
{
    // The position counts from the start of the next render, and the whole queue goes into its
    // first block, so it should lie within that block.
    pending.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), samplePosition);
}

void Rig::noteOff (int note, int channel)
{
    pending.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
}

juce::AudioBuffer<float> Rig::render (int numSamples)
{
    juce::AudioBuffer<float> out (2, numSamples);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);
        // Shortens the last block to what is left: 1000 samples at block size 512 run as 512 and
        // 488. The memory is reused.
        block.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        // Swapping empties the queue, so each event is delivered once and later blocks get no
        // notes.
        midi.swapWith (pending);
        processor.processBlock (block, midi);
        // Overwritten by each block; after a render it holds the MIDI left by the last one.
        lastMidiOut = midi;

        // Blocks come faster than in real time: the master stretch's thread gets the time it
        // would have had.
        processor.waitUntilStretchCaughtUp (10000);

        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }

    return out;
}

namespace
{
int rangeLength (const juce::AudioBuffer<float>& audio, int start, int length)
{
    // A negative length means up to the end of the buffer.
    return length < 0 ? audio.getNumSamples() - start : length;
}
} // namespace

float peak (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    return audio.getMagnitude (channel, start, rangeLength (audio, start, length));
}

float rms (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    return audio.getRMSLevel (channel, start, rangeLength (audio, start, length));
}

int firstAbove (const juce::AudioBuffer<float>& audio, int channel, float threshold)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (channel, i)) > threshold)
            return i;

    return -1;
}

int lastAbove (const juce::AudioBuffer<float>& audio, int channel, float threshold)
{
    // Searches backwards from the last sample, so the first hit is the answer; -1 means that
    // nothing exceeds the threshold.
    for (int i = audio.getNumSamples(); --i >= 0;)
        if (std::abs (audio.getSample (channel, i)) > threshold)
            return i;

    return -1;
}

double zeroCrossingFrequency (const juce::AudioBuffer<float>& audio, int channel, int start, int length, double rate)
{
    return zeroCrossingFrequency (audio.getReadPointer (channel), start, length, rate);
}

double zeroCrossingFrequency (const float* samples, int start, int length, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = start + 1; i < start + length; ++i)
    {
        // Counts rising crossings, one per period of a simple tone. A sample of exactly 0 belongs
        // to the positive side, so it cannot be counted twice.
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Places the crossing between the samples by linear interpolation: -0.25 followed by
            // 0.75 crosses a quarter of the way along.
            const auto at = (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    // The first crossing only opens the span, so crossings counts whole periods: 10 periods over
    // 1000 samples at 44100 give 441 Hz. Fewer than two crossings give 0.
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

double cents (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

double decibels (double ratio)
{
    // The floor keeps a ratio of zero away from the logarithm and reads as -300 dB; a ratio of 0.5
    // gives about -6 dB.
    return 20.0 * std::log10 (std::max (ratio, 1.0e-15));
}
// Fits a cosine and a sine of the given frequency to the samples by least squares, so the phase
// need not be known. Returns the amplitude, the mean power the fit leaves over and the mean power
// of the input: a clean tone of amplitude 0.5 over whole periods gives 0.5, nearly 0 and 0.125.
SinusoidFit fitSinusoid (const float* samples, int count, double frequency, double rate)
{
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0, xx = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        const auto c = std::cos (phase), s = std::sin (phase), v = (double) samples[i];
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += v * c;
        xs += v * s;
        xx += v * v;
    }

    // Solves the two normal equations by Cramer's rule. The determinant must not be zero, which
    // rules out a frequency of 0 and an empty range.
    const auto determinant = cc * ss - cs * cs;
    const auto a = (xc * ss - xs * cs) / determinant;
    const auto b = (xs * cc - xc * cs) / determinant;
    const auto fitted = a * xc + b * xs;
    // Rounding can push the remainder slightly below zero when the fit is nearly perfect, hence
    // the clamp.
    return { std::hypot (a, b), std::max (xx - fitted, 0.0) / count, xx / count };
}
} // namespace test
