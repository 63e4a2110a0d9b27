#pragma once

#include <memory>
#include <vector>

#include "ChannelFifo.h"
#include "IPitchEngine.h"

namespace soundtouch
{
class SoundTouch;
}

/** Pitch shifting on SoundTouch (time-domain overlap-add stretching with cubic-interpolated
    rate change). Its start-up latency is played as it comes. */
class SoundTouchPitchEngine final : public IPitchEngine
{
public:
    SoundTouchPitchEngine();
    ~SoundTouchPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;

private:
    static constexpr int receiveFrames = 256;

    int channelCount = 0;
    std::unique_ptr<soundtouch::SoundTouch> soundTouch;
    ChannelFifo queue;
    std::vector<float> interleavedInput, interleavedOutput, deinterleaved;
    float pitchSemitones = 0.0f;
};
