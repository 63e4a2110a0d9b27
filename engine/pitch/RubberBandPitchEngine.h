#pragma once

#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "IPitchEngine.h"

namespace RubberBand
{
class RubberBandStretcher;
}

/** Pitch shifting on the Rubber Band library's real-time stretcher (its finer engine, R3, with
    high pitch consistency so the pitch can move smoothly during a note). Each sound starts with
    the silence the library asks for, and the library's start delay is dropped from the output, so
    the output lines up with the input like the other engines' after their pre-roll.

    Shifts are limited to three octaves either way, and the pitch scale is rounded to a fraction with
    a small denominator (within half a cent), which bounds the tables the library's resampler
    builds when the scale changes; prepare() grows them and the library's buffers to that bound,
    so changing the pitch during a note does not allocate. */
class RubberBandPitchEngine final : public IPitchEngine
{
public:
    /** The largest shift either way; larger shifts are held at it. */
    static constexpr float maxShiftSemitones = 36.0f;

    RubberBandPitchEngine();
    ~RubberBandPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void renew() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;

    /** The lead-in the library asks for at the start of a sound, which preroll mirrors from the
        sound's first frames; 0 once the sound has started. */
    [[nodiscard]] int getLatencySamples() override;
    bool preroll (const float* const* input, int numFrames) override;

private:
    /** Builds a new stretcher and runs it through growBuffersToCapacity, leaving it at unity. */
    void buildStretcher();

    /** Feeds the lead-in the library asks for before a sound (the first numFrames frames of the
        sound mirrored, then silence) and sets the delay to drop. */
    void startSound (const float* const* sound, int numFrames);

    /** Takes everything the stretcher has ready into the queue; returns the frame count. */
    int drain();

    /** Runs the stretcher at the scales that need its largest buffers and tables. */
    void growBuffersToCapacity();

    int channelCount = 0;
    double preparedRate = 0.0;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    ChannelFifo queue;
    std::vector<std::vector<float>> work;
    std::vector<float*> workPointers;
    std::vector<const float*> inputPointers;
    std::vector<const float*> padPointers;
    std::vector<std::vector<float>> leadIn;
    bool startPending = true;
    int framesToDrop = 0;
    double pitchScale = 1.0;
};
