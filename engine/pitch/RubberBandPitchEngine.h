#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "IPitchEngine.h"

namespace RubberBand
{
class RubberBandStretcher;
}

/** Pitch shifting on the Rubber Band library's real-time stretcher, its finer engine (R3), in one
    of two pitch modes chosen when a sound starts:
    - a sound that starts shifted down plays through a stretcher in the library's high-quality
      pitch mode, which resamples before it stretches and so keeps a kick's attack an octave and
      more down (its attack rises in about half the time and its onset stays within a few
      milliseconds, where the other mode spreads it by tens of milliseconds). That mode cannot
      cross unity smoothly, so while the sound lasts its pitch stays below unity and no lower than
      the range allows;
    - any other sound plays through a stretcher in the high-consistency mode, whose pitch can move
      anywhere in the range during a sound.
    The library's options are fixed when a stretcher is built, hence two of them.

    Each sound starts with the lead-in the library asks for, and the library's start delay is
    dropped from the output, so the output lines up with the input like the other engines' after
    their pre-roll.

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
    using Stretcher = RubberBand::RubberBandStretcher;

    /** Builds both stretchers anew, runs them through growBuffersToCapacity and leaves the engine
        waiting for a sound at unity. */
    void buildStretchers();

    /** The stretcher for a sound that starts at a scale. */
    [[nodiscard]] Stretcher& stretcherFor (double scale) const noexcept;

    /** The output frames by which the sound in the active stretcher lags its input at its start. */
    [[nodiscard]] int startDelayFrames() const noexcept;

    /** A scale held within what the active stretcher can play. */
    [[nodiscard]] double playableScale (double scale) const noexcept;

    /** Feeds the lead-in the library asks for before a sound (the first numFrames frames of the
        sound mirrored, then silence) and sets the delay to drop. */
    void startSound (const float* const* sound, int numFrames);

    /** Takes everything the stretcher has ready into the queue; returns the frame count. */
    int drain();

    /** Runs a stretcher at the scales of its range that need its largest buffers and tables. */
    void growBuffersToCapacity (Stretcher& toGrow, std::initializer_list<double> scales);

    int channelCount = 0;
    double preparedRate = 0.0;
    std::unique_ptr<Stretcher> smoothStretcher;   // high consistency: any scale, moving freely
    std::unique_ptr<Stretcher> downwardStretcher; // high quality: sounds that start below unity
    Stretcher* stretcher = nullptr;               // the one playing the current sound
    ChannelFifo queue;
    std::vector<std::vector<float>> work;
    std::vector<float*> workPointers;
    std::vector<const float*> inputPointers;
    std::vector<const float*> padPointers;
    std::vector<std::vector<float>> leadIn;
    bool startPending = true;
    int framesToDrop = 0;
    double pitchScale = 1.0;   // the scale asked for
    double appliedScale = 1.0; // the scale the active stretcher plays
};
