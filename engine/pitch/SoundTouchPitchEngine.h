#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "IPitchEngine.h"
#include "StreamResampler.h"

namespace soundtouch
{
class SoundTouch;
}

/** Pitch shifting on SoundTouch: its time-domain overlap-add stretcher (WSOLA) changes the
    length of the sound by the pitch ratio, and a band-limited resampler plays it back at the
    ratio, which restores the length and moves the pitch.

    SoundTouch's own rate transposer is left at rate 1: changing its rate designs a new anti-alias
    filter on the heap, which cannot happen on the audio thread, whereas its tempo is a plain
    setting. The two stages run in the order SoundTouch gives its own: a note that starts above
    its original pitch is stretched first and then resampled (the resampler's lowpass removes what
    would fold back), one that starts below is resampled first and then stretched (so the
    stretcher's grains keep their length in the output). The order holds for the whole note, so
    audio in flight never changes places between the stages when the pitch crosses over.

    The stretcher's sequences are sized for the bass of a kick rather than SoundTouch's own
    choice for music: each sequence spans several periods of the lowest tone as the stretcher
    hears it, and the search for the best splice covers a whole period of it, so the splices
    keep the period of the tail. How far the stretcher reads ahead of its output stays within a
    fixed bound at every shift, and the engine hands out its output that far behind its input
    (getLatencySamples, met by preroll): a voice then gets a chunk of output for every chunk of
    input, however long a sequence is at a high sample rate.

    Shifts are limited to three octaves either way; prepare() fills SoundTouch's sample queues to
    what the extremes of that range need, so nothing allocates afterwards. The output is aligned
    with the input: its first frame is the input's first frame.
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

    /** Sets the stretcher's sequence and seek window for a pitch ratio in the current order of
        the stages, and its tempo. */
    void applyRatio (double ratio);

    /** Input frames the stretcher and the resampler hold back, at most, at a ratio. */
    [[nodiscard]] int64_t readAheadFrames (double ratio);

    /** Runs silence through both orders of the stages at both ends of the ratio range, so that
        every queue reaches the size it will ever need; returns the largest read-ahead seen. */
    int64_t fillQueuesToCapacity();

    /** Hands frames to SoundTouch. */
    void feedStretcher (const float* const* input, int numFrames) noexcept;

    /** Takes everything SoundTouch has ready on to the next stage. */
    void drainStretcher() noexcept;

    /** Takes everything the resampler can make on to the next stage. */
    void drainResampler() noexcept;

    double sampleRate = 44100.0;
    int channelCount = 0;
    std::unique_ptr<soundtouch::SoundTouch> soundTouch;
    StreamResampler resampler;
    ChannelFifo queue;
    std::vector<float> interleavedInput, interleavedOutput;
    std::vector<std::vector<float>> stretched, resampled;
    std::vector<float*> stretchedPointers, resampledPointers;
    std::vector<const float*> inputPointers;
    float pitchSemitones = 0.0f;
    bool orderChosen = false, resampleFirst = false;
    int latencyFrames = 0;
    int64_t framesPushed = 0, framesRetrieved = 0;
};
