#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

#include "MasterParams.h"

class FxChain;

/** The master section on the summed kick: MIDI controllers for the master knobs, the velocity of
    the last note-on, the master effect chain, pan, output gain and the peak meter. The stretch
    after the split point is MasterStretch's. */
class MasterSection
{
public:
    static constexpr float panOffTolerance = 0.0001f;
    static constexpr float silenceDb = -100.0f;

    /** Where the block's note-ons were, for the sidechain trigger. */
    struct NoteOns
    {
        bool seen = false;
        int lastPosition = 0;
    };

    MasterSection (MasterParams& knobs, FxChain& masterChain);
    ~MasterSection();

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
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) const noexcept;

    /** Audio thread: the block's peaks, for the meter. */
    void updateMeter (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The master pitch offset in semitones that every layer adds. */
    [[nodiscard]] float pitchOffset() const noexcept { return knobs.fineCents / 100.0f + knobs.pitchSemi; }

    RelaxedAtomic<float> meterLeft{ 0.0f }, meterRight{ 0.0f };
    float velocityGain = 1.0f;

private:
    MasterParams& knobs;
    FxChain& chain;
    std::atomic<std::uint32_t> controllerMoves{ 0 };
};
