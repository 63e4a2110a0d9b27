#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "AttackFinder.h"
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

    The library spreads a kick's attack (a click an octave down comes out 15 dB low and a
    shifted kick's envelope peaks up to 17 ms late, more at 96 kHz, where its analysis windows
    are longer in frames), so a sound's attack goes out as it came in and the stretcher takes
    over within its first cycles: the attack is found (AttackFinder), the frames up to it and the
    first milliseconds after it are the input itself, and the hand-over is the point, from 4 ms
    after the attack to at most 28 ms (less the further the sound is shifted: 16.5 ms a fifth up
    and an octave down, 10 ms an octave up, the time a body at 80 Hz and its shift take to drift
    half a cycle apart), where the input and the stretcher's output agree best over the 4 ms
    cross-fade that follows (normalised cross-correlation times their energy ratio; the first
    local best of 0.7 or more is taken), so the fade neither cancels the body nor falls into a
    dip of the stretcher's output. The output is held that span behind the stretcher's until the
    hand-over, and the pre-roll includes it. Measured on the generated kicks against the other
    ways: resampling the attack instead (pitch-exact) stretches its envelope in time, and an
    octave down the peak still comes 6-12 ms late; the library's short window keeps the attack
    but detunes 40-120 Hz tones by 55-380 cents; the faster engine (R2) and the high-speed pitch
    mode keep the envelope's shape worse a fifth up (correlation 0.16-0.92). The body from the
    hand-over on is the stretcher's, at its exact pitch and length.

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

    /** Forgets the attack of the last sound and looks for the next one. */
    void resetAttack() noexcept;

    /** Keeps the start of a sound's input and looks for its attack in it. */
    void followAttack (const float* const* input, int numFrames) noexcept;

    /** The hand-over point where the input and the stretcher's output agree best. */
    [[nodiscard]] int64_t chooseHandover() const noexcept;

    /** Queues every output frame of the sound's start that can be decided now. */
    void emitDecidedFrames() noexcept;

    /** A frame of the sound's start: the input, cross-faded into the stretcher's output at the
        hand-over. */
    [[nodiscard]] float attackSample (int channel, int64_t frame) const noexcept;

    /** Ends the attack: queues the stretcher's output kept from the next frame to go out on. */
    void finishAttack() noexcept;

    /** The span of hand-over points tried for a sound that starts at a scale. */
    [[nodiscard]] int handoverSearchFramesFor (double scale) const noexcept;

    /** How far the output stays behind the stretcher's during the attack. */
    [[nodiscard]] int64_t attackHoldFrames() const noexcept;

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

    // The attack: frames counted from the sound's first input frame, with which the stretcher's
    // output is aligned.
    enum class AttackStage
    {
        seeking,     // looking for the attack; the frames before it go out as they came in
        handingOver, // the attack goes out as it came in until the hand-over is chosen and made
        done         // the stretcher's output goes straight out
    };

    struct AttackTiming
    {
        int earliestFrames = 0; // the earliest hand-over, after the attack
        int searchFrames = 0;   // hand-over points tried after the earliest
        int fadeFrames = 1;     // the cross-fade into the stretcher's output
    };

    AttackStage attackStage = AttackStage::done;
    AttackFinder attackFinder;
    AttackTiming timing;
    std::vector<std::vector<float>> inputHead, stretchedHead, mixed;
    int headCapacity = 0, maxAttackSearchFrames = 0;
    int64_t inputFrames = 0, stretchedFrames = 0, emittedFrames = 0, releasedFrames = 0;
    int64_t attackFrame = -1, handoverFrame = -1;
};
