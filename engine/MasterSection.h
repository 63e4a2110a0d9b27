#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

#include "MasterParams.h"
#include "RunningPeak.h"

class FxChain;

/** The master section on the summed kick: MIDI controllers for the master knobs, the velocity of
    the last note-on, the master effect chain, pan, output gain and the peak meter. The stretch
    after the split point is MasterStretch's.

    Pan and output volume (in dB) follow their knobs in straight ramps of changeRampSeconds,
    sample by sample, whether a knob, the host or a controller moves them; a note that starts
    while no layer sounds takes them, and the master chain's mixes, at once. */
class MasterSection
{
public:
    static constexpr float panOffTolerance = 0.0001f;
    static constexpr float silenceDb = -100.0f;
    /** 0 dBFS: an output sample this far from 0 or farther lights the meter's clip sign. */
    static constexpr float clipLevel = 1.0f;

    /** Where the block's note-ons were, for the sidechain trigger. */
    struct NoteOns
    {
        bool seen = false;
        int lastPosition = 0;
    };

    MasterSection (MasterParams& knobs, FxChain& masterChain);
    ~MasterSection();

    /** Before playing: the rate the pan and output volume ramp at; both stand at their knobs. */
    void prepare (double sampleRate) noexcept;

    /** Audio thread, at a note-on while no layer sounds: pan, output volume and the master
        chain's mixes jump to their knobs, so that the note hears them as they are now. */
    void startFromRest() noexcept;

    /** Audio thread: controllers 7, 10 and 20 to 24 on any channel set the master knobs. */
    void handleController (const juce::MidiMessage& message) noexcept;

    /** Any thread: the master knobs that controllers moved since the last call, one bit per
        MasterParamId, for the host to be told. */
    [[nodiscard]] std::uint32_t takeControllerMoves() noexcept;

    /** Audio thread: every controller of a block, in order (see handleController). */
    void handleControllers (const juce::MidiBuffer& midi) noexcept;

    /** Audio thread, at a note-on's sample: takes its velocity as the output gain. */
    void startNote (int velocity) noexcept;

    /** Audio thread: master chain and pan over samples [start, start + numSamples) of the
        summed, stretched kick. */
    void processMaster (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    /** Audio thread: output volume times the note's velocity over a span of the buffer. */
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    /** Sample peaks of the two output channels, as linear gains (a mono output's right is its left). */
    struct MeterPeaks
    {
        float left = 0.0f, right = 0.0f;
    };

    /** Audio thread, on the block's final output: raises the meter's running peaks to the block's
        sample peaks, keeps those as the last block's peaks, and notes any sample at or above 0 dBFS. */
    void updateMeter (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The output meter alone, on the message thread: the highest sample peaks since its last call,
        which starts a new accumulation. Any other reader would steal the meter's peaks, so the
        others read lastBlockPeaks(). */
    [[nodiscard]] MeterPeaks takeMeterPeaks() noexcept;

    /** Any thread: the sample peaks of the last block; reading them takes nothing from the meter. */
    [[nodiscard]] MeterPeaks lastBlockPeaks() const noexcept;

    /** Any thread: whether an output sample reached 0 dBFS (|x| >= 1) since the last clearClip(). */
    [[nodiscard]] bool hasClipped() const noexcept { return clipped.get(); }

    /** Message thread, when the meter is clicked: forgets the clips so far. */
    void clearClip() noexcept { clipped = false; }

    /** The master pitch offset in semitones that every layer adds. */
    [[nodiscard]] float pitchOffset() const noexcept { return knobs.fineCents / 100.0f + knobs.pitchSemi; }

    float velocityGain = 1.0f;

private:
    [[nodiscard]] float volumeDbKnob() const noexcept;
    [[nodiscard]] static float gainOf (float volumeDb) noexcept;
    void applyPan (float* left, float* right, int numSamples) noexcept;

    MasterParams& knobs;
    FxChain& chain;
    std::atomic<std::uint32_t> controllerMoves{ 0 };
    RunningPeak meterPeakLeft, meterPeakRight;
    RelaxedAtomic<float> lastBlockPeakLeft{ 0.0f }, lastBlockPeakRight{ 0.0f };
    RelaxedAtomic<bool> clipped{ false };
    juce::SmoothedValue<float> panRamp{ 0.0f }, volumeDbRamp{ 0.0f };
};
