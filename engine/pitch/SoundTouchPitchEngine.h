#pragma once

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

    Shifts are limited to two octaves either way; prepare() fills SoundTouch's sample queues to
    what the extremes of that range need, so nothing allocates afterwards. The output is aligned
    with the input (the engine reads ahead rather than delays), and is played as it comes.
*/
class SoundTouchPitchEngine final : public IPitchEngine
{
public:
    static constexpr float maxShiftSemitones = 24.0f;

    SoundTouchPitchEngine();
    ~SoundTouchPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;

private:
    static constexpr int chunkFrames = 256;

    /** Runs pieces of fillFrames frames through SoundTouch at both ends of the tempo range, so
        that its queues reach the size they will ever need. */
    void fillQueuesToCapacity (int fillFrames);

    /** Hands frames to SoundTouch. */
    void feedStretcher (const float* const* input, int numFrames) noexcept;

    /** Takes everything SoundTouch has ready on to the next stage. */
    void drainStretcher() noexcept;

    /** Takes everything the resampler can make on to the next stage. */
    void drainResampler() noexcept;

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
};
