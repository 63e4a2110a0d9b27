#pragma once

#include <memory>
#include <vector>

#include "ChannelFifo.h"
#include "IPitchEngine.h"
#include "StreamResampler.h"

namespace soundtouch
{
class SoundTouch;
}

/** Pitch shifting on SoundTouch: its time-domain overlap-add stretcher (WSOLA) lengthens the sound
    by the pitch ratio, and a band-limited resampler plays the result back faster by the same ratio.

    SoundTouch's own rate transposer is left at rate 1: changing its rate designs a new anti-alias
    filter on the heap, which cannot happen on the audio thread, whereas its tempo is a plain
    setting. The stretch always comes first and the resampling second, whatever the direction of
    the shift, so audio in flight never changes places between the two stages.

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

    /** Runs SoundTouch at both ends of the tempo range so that its queues reach the size they
        will ever need. */
    void fillQueuesToCapacity();

    /** Takes everything SoundTouch has ready through the resampler into the queue. */
    void drainStretcher() noexcept;

    int channelCount = 0;
    std::unique_ptr<soundtouch::SoundTouch> soundTouch;
    StreamResampler resampler;
    ChannelFifo queue;
    std::vector<float> interleavedInput, interleavedOutput;
    std::vector<std::vector<float>> stretched, resampled;
    std::vector<float*> stretchedPointers, resampledPointers;
    float pitchSemitones = 0.0f;
};
