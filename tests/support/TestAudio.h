#pragma once

#include <functional>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "effects/IEffect.h"
#include "engine/ThudcraftAudioProcessor.h"

/** Helpers that let the tests read like the behaviour they check: generated samples, a prepared
    processor that renders notes, and measurements of rendered audio. */
namespace test
{
/** A folder under the system's temporary folder, removed with everything in it. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    [[nodiscard]] juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

/** n samples of a sine on every channel. */
juce::AudioBuffer<float> sine (double frequency, double seconds, double rate, float amplitude = 0.5f, int channels = 1);

/** The shape of a kick on two channels: a sine that decays by e every decayFrames, with a click
    of clickLevel added to samples [clickStart, clickStart + clickLength). */
struct FallingKick
{
    double frequency, seconds;
    float amplitude, decayFrames;
    int clickStart, clickLength;
    float clickLevel;
};

juce::AudioBuffer<float> fallingKick (const FallingKick& shape, double rate);

/** numSamples of silence on every channel. */
juce::AudioBuffer<float> silence (int channels, int numSamples);

/** Uniform noise in -amplitude..amplitude from a seeded generator, different on each channel. */
juce::AudioBuffer<float> noise (unsigned seed, int channels, int numSamples, float amplitude);

/** A constant value on every channel: the simplest signal to read levels from. */
juce::AudioBuffer<float> constant (float value, double seconds, double rate, int channels = 1);

/** Processes samples [start, start + length) of audio through an effect in place, in blocks of at
    most maxBlock samples, as a chain does. */
void processRange (IEffect& effect, juce::AudioBuffer<float>& audio, int start, int length, int maxBlock);

/** Runs a copy of audio through an effect in blocks of at most maxBlock samples. */
juce::AudioBuffer<float> render (IEffect& effect, juce::AudioBuffer<float> audio, int maxBlock);

/** Writes a 32-bit float WAV file (exact values) and returns it. */
juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);

/** A sound file's audio, read whole, with its rate and bit depth. */
struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    unsigned int bits = 0;
};

/** Reads a file in any of JUCE's basic formats; no samples and rate 0 when it cannot be read. */
AudioFile readAudioFile (const juce::File& file);

/** A processor prepared at a host rate and block size, with helpers to load generated samples
    and render notes. Notes are queued and sent at the start of the next block rendered. */
class Rig
{
public:
    explicit Rig (double hostRate = 44100.0, int blockSize = 64);

    /** A rig that prepares pitch engines and effects only as its notes first need them, as an
        offline render does: cheap to make for a single note. */
    static constexpr bool preparedOnDemand = true;
    Rig (double hostRate, int blockSize, bool onDemand);

    ThudcraftAudioProcessor processor;
    const double hostRate;
    const int blockSize;

    Layer& layer (int index) { return processor.layer (index); }

    /** Writes audio to a WAV file at fileRate and loads it into a layer; fails the test if the
        load fails. */
    void load (int layerIndex, const juce::AudioBuffer<float>& audio, double fileRate);

    void noteOn (int note = 60, int velocity = 127, int channel = 1, int samplePosition = 0);
    void noteOff (int note = 60, int channel = 1);

    /** Renders numSamples in blocks; queued MIDI goes into the first block. */
    juce::AudioBuffer<float> render (int numSamples);
    juce::AudioBuffer<float> renderSeconds (double seconds) { return render ((int) std::lround (seconds * hostRate)); }

    /** The MIDI the processor left in the last block's buffer. */
    juce::MidiBuffer lastMidiOut;

private:
    TempFolder folder;
    juce::MidiBuffer pending;
    int fileCount = 0;
};

/** Peak absolute value in a range of one channel. */
float peak (const juce::AudioBuffer<float>& audio, int channel, int start = 0, int length = -1);

/** RMS level in a range of one channel. */
float rms (const juce::AudioBuffer<float>& audio, int channel, int start = 0, int length = -1);

/** Index of the first and last samples whose magnitude exceeds threshold, or -1. */
int firstAbove (const juce::AudioBuffer<float>& audio, int channel, float threshold);
int lastAbove (const juce::AudioBuffer<float>& audio, int channel, float threshold);

/** The least-squares fit of a sinusoid of a known frequency to a run of samples: its amplitude,
    and the mean power of what is left and of the whole run. */
struct SinusoidFit
{
    double amplitude, residualPower, totalPower;
};

SinusoidFit fitSinusoid (const float* samples, int count, double frequency, double rate);

/** Frequency from the rising zero crossings in a range, interpolated between samples. */
double zeroCrossingFrequency (const juce::AudioBuffer<float>& audio, int channel, int start, int length, double rate);

/** The same for samples held in memory. */
double zeroCrossingFrequency (const float* samples, int start, int length, double rate);

/** The interval from reference to frequency, in cents. */
double cents (double frequency, double reference);

/** A ratio of levels in dB; ratios below 1e-15 read as -300 dB rather than minus infinity. */
double decibels (double ratio);
} // namespace test
