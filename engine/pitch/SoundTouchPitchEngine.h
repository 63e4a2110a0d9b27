#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "AttackFinder.h"
#include "IPitchEngine.h"
#include "StreamResampler.h"

namespace soundtouch
{
class SoundTouch;
}

/** Pitch shifting on SoundTouch: its time-domain overlap-add stretcher (WSOLA) changes the
    length of the sound by the pitch ratio, and a band-limited resampler then plays it back at the
    ratio, which restores the length and moves the pitch.

    SoundTouch's own rate transposer is left at rate 1: changing its rate designs a new anti-alias
    filter on the heap, which cannot happen on the audio thread, whereas its tempo is a plain
    setting. The stretcher always comes first and hears the input's own tones, so every setting
    below is sized for the bass of a kick as it is: the search for the best splice covers more
    than two periods of the lowest tone and each sequence spans several periods where the read-ahead
    allows it, so the splices keep the period of the tail.

    A new pitch takes effect at the stretcher's next sequence that starts after the input frame it
    was set at, less half a sequence: output and input stay the same length across the change, and
    audio pushed before the change keeps the old pitch rather than taking the new one backwards in
    time. How far the stretcher reads ahead of its output stays within a fixed bound at every shift,
    inside the silence a voice feeds after its sound, and the engine hands out its output that far
    behind its input (getLatencySamples, met by preroll): a voice then gets a chunk of output for
    every chunk of input, however long a sequence is at a high sample rate.

    Shifts are limited to three octaves either way; prepare() fills SoundTouch's sample queues to
    what jumps between the extremes of that range need, so nothing allocates afterwards. The output
    is aligned with the input: its first frame is the input's first frame.

    Within a sequence the stretched sound plays at the resampler's speed, so it runs ahead of its
    place (a shift up) or behind it (a shift down) by (1 - 1 / ratio) frames a frame until the next
    splice brings it back, and a spliced sequence starts on average half the search window ahead.
    Left alone that moved the end of a kick's boom by up to a third of its length, and a falling
    pitch with it. The sequences are therefore kept short enough that the sound strays over no
    more than 15 ms, and the first sequence's tempo sets where the second reads from, so that every
    later sequence strays around its place rather than to one side of it: the boom ends where it
    did unshifted, within a few percent, and its tail is in tune.

    The attack is played as it is, unshifted and unstretched, for its first 6 ms from the frame
    AttackFinder finds, past the envelope peak of a kick; the output then crossfades into the
    shifted sound over 2 ms. The stretcher starts just ahead of the handover, by the resampler's
    half kernel played at the ratio, so that it reaches the handover on the same frame of the
    sound as the attack and the two cross in phase. This measures best of the ways tried:
    starting the first sequence on the attack plays the attack time-scaled by the ratio, which
    puts its peak 6 ms late an octave down whatever the sequence's length; played as it is, the
    click keeps its place and level and the punch its timing (peak within about a millisecond of
    the unshifted layer's at every shift), while the body from the first cycles on is shifted.
    The frames before the attack, silence or the faint start of the hit, go out as they came in.
*/
class SoundTouchPitchEngine final : public IPitchEngine
{
public:
    static constexpr float maxShiftSemitones = 36.0f;

    SoundTouchPitchEngine();
    ~SoundTouchPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;
    [[nodiscard]] int getLatencySamples() override;
    bool preroll (const float* const* input, int numFrames) override;

private:
    static constexpr int chunkFrames = 256;

    /** Sets the stretcher's sequence, seek window and tempo, and the resampler, for a pitch ratio. */
    void applyRatio (double ratio);

    struct FirstSequence
    {
        int frames;
        double tempo;
    };

    /** The first sequence's length and tempo, which place every later sequence around its input. */
    [[nodiscard]] FirstSequence firstSequenceFor (double tempo, int sequence, int seek) const;

    /** The longest sequence that fits the read-ahead budget and keeps the sound near its place. */
    [[nodiscard]] int sequenceFrames (double tempo, int seek) const;

    /** Input frames the second sequence is moved by to centre the splices on the sound's place. */
    [[nodiscard]] double centringFrames (double tempo, int sequence, int seek) const;

    /** Input frames the stretcher and the resampler hold back, at most, at a ratio. */
    [[nodiscard]] int64_t readAheadFrames (double ratio);

    /** Jumps from holding back the most input at the lowest ratio to the highest, so that every
        queue reaches the size it will ever need; returns the largest output queue seen. */
    int64_t fillQueuesToCapacity();

    /** Applies a pitch set since the last one once the stretcher's next sequence reaches it. */
    void applyPendingPitch();

    /** Gives the stretcher its search for a splice once its first sequence is out. */
    void searchFromTheSecondSequence();

    /** Holds the start of a sound back until its attack is found, letting the frames before the
        attack out as they are, and then plays from the attack on. */
    void holdUntilTheAttack (const float* const* input, int numFrames) noexcept;

    /** Plays everything held from the attack on, at the pitch set now. */
    void startStretcherOnTheAttack() noexcept;

    /** Sends frames from the attack on to the output, the handover and the stretcher. */
    void playFromTheAttack (const float* const* input, int numFrames) noexcept;

    /** Moves the resampler's latest output to the output queue, crossing it with the attack over
        the handover. */
    void handOver (int made) noexcept;

    /** Hands frames to SoundTouch. */
    void feedStretcher (const float* const* input, int numFrames) noexcept;

    /** Takes everything SoundTouch has ready through the resampler into the output queue. */
    void drainStretcher() noexcept;

    double sampleRate = 44100.0;
    int channelCount = 0;
    std::unique_ptr<soundtouch::SoundTouch> soundTouch;
    StreamResampler resampler;
    ChannelFifo queue;
    AttackFinder attack;
    std::vector<float> interleavedInput, interleavedOutput;
    std::vector<std::vector<float>> stretched, resampled;
    std::vector<float*> stretchedPointers, resampledPointers;
    std::vector<const float*> inputPointers;
    float pitchSemitones = 0.0f;
    double appliedRatio = 1.0;
    bool pitchPending = false, firstSequencePending = true, attackPending = true;
    int64_t pitchPendingFrom = 0;
    double sequenceHopFrames = 0.0, maxDriftFrames = 0.0;
    int overlapFrames = 0, seekFrames = 0, longestSequenceFrames = 0, readAheadBudgetFrames = 0;
    int latencyFrames = 0;
    int attackFrames = 0, handoverFrames = 0, droppedFrames = 0, stretcherLeadInFrames = 0;
    std::vector<std::vector<float>> handover;
    int64_t framesSinceAttack = 0, framesResampled = 0;
    int64_t framesStretched = 0, framesPushed = 0, framesRetrieved = 0;
};
