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
    than a period of the lowest tone and each sequence spans several periods where the read-ahead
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

    A stretcher moves every point of a sequence in time by its distance from the sequence's start
    (times 1 / ratio - 1), so a kick's attack keeps its place only at the start of one. The
    stretcher therefore starts on a sound's attack (AttackFinder), and the frames before it, the
    silence or faint start ahead of the hit, go out as they came in: the attack lines up with the
    same sound unshifted, and with the other layers of a kick.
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
        attack out as they are, and starts the stretcher on the attack. */
    void holdUntilTheAttack (const float* const* input, int numFrames) noexcept;

    /** Feeds the stretcher everything held from the attack on, at the pitch set now. */
    void startStretcherOnTheAttack() noexcept;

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
    int64_t framesStretched = 0, framesPushed = 0, framesRetrieved = 0;
};
