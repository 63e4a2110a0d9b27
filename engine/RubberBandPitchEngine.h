#pragma once

#include <memory>
#include <vector>

#include "ChannelFifo.h"
#include "IPitchEngine.h"

namespace RubberBand
{
class RubberBandStretcher;
}

/** Pitch shifting on the Rubber Band library's real-time stretcher (its default, faster engine,
    with high pitch consistency so the pitch can move smoothly during a note). Its start-up delay
    is played as it comes. */
class RubberBandPitchEngine final : public IPitchEngine
{
public:
    RubberBandPitchEngine();
    ~RubberBandPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;

private:
    void drain();

    int channelCount = 0;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    ChannelFifo queue;
    std::vector<std::vector<float>> work;
    std::vector<float*> workPointers;
    double pitchScale = 1.0;
};
