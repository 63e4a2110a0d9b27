#pragma once

#include <array>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "ChannelFifo.h"
#include "MasterParams.h"

class FxChain;

namespace RubberBand
{
class RubberBandStretcher;
}

/** The master section on the summed kick: MIDI controllers for the master knobs, the velocity of
    the last note-on, a time-stretch of everything after a split point (Rubber Band's real-time
    finer engine, crossfaded in with equal-power gains over 40 ms), the master effect chain, pan,
    output gain and the peak meter. */
class MasterSection
{
public:
    static constexpr int minStretchBlock = 64;
    static constexpr double crossfadeSeconds = 0.04;
    static constexpr int maxStartPadChunk = 1024;
    static constexpr float stretchOffTolerance = 0.001f;
    static constexpr float panOffTolerance = 0.0001f;
    static constexpr float silenceDb = -100.0f;

    /** Frames of queued stretched sound beyond which further silence is not queued: with a ratio
        above 1 and no new note the stretcher keeps producing silence faster than it is played. */
    static constexpr int queuedSilenceLimitFrames = 32768;
    static constexpr float silentSampleLevel = 1.0e-6f;

    /** Where the block's note-ons were, for the sidechain trigger. */
    struct NoteOns
    {
        bool seen = false;
        int lastPosition = 0;
    };

    MasterSection (MasterParams& knobs, FxChain& masterChain);
    ~MasterSection();

    /** Builds the stretcher for a rate and block size; only while no audio runs. */
    void prepareStretch (double sampleRate, int blockSize);

    /** Audio thread: controllers 7, 10 and 20 to 24 on any channel set the master knobs. */
    void handleController (const juce::MidiMessage& message) noexcept;

    /** Audio thread: every controller of a block, in order (see handleController). */
    void handleControllers (const juce::MidiBuffer& midi) noexcept;

    /** Audio thread, at a note-on's sample: takes its velocity as the output gain and restarts
        the stretch. */
    void startNote (int velocity) noexcept;

    /** Audio thread: stretch, master chain and pan over samples [start, start + numSamples) of
        the summed layers. */
    void processMaster (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    /** Audio thread: output volume times the note's velocity over a span of the buffer. */
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) const noexcept;

    /** Audio thread: the block's peaks, for the meter. */
    void updateMeter (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The master pitch offset in semitones that every layer adds. */
    [[nodiscard]] float pitchOffset() const noexcept { return knobs.fineCents / 100.0f + knobs.pitchSemi; }

    RelaxedAtomic<float> meterLeft{ 0.0f }, meterRight{ 0.0f };
    float velocityGain = 1.0f;
    double samplesSinceNoteOn = 0.0;

    [[nodiscard]] int queuedStretchFrames() const noexcept { return stretchQueue.framesAvailableInAllChannels(); }

private:
    void restartStretch() noexcept;
    void stretch (float* left, float* right, int numChannels, int numSamples) noexcept;
    void primeStretcher() noexcept;
    void drainStretcher() noexcept;
    void crossfadeStretched (float* left, float* right, int numChannels, int from, int to) noexcept;

    MasterParams& knobs;
    FxChain& chain;

    double stretchRate = 44100.0;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    ChannelFifo stretchQueue;
    std::array<std::vector<float>, 2> stretchIn, stretchOut;
    std::vector<float> startPad;
    bool stretchStarted = false;
    int stretchSkipRemaining = 0;
    double crossfadeCount = 0.0;
};
