#pragma once

#include <juce_core/juce_core.h>

#include "../ChannelFifo.h"
#include "IPitchEngine.h"

/** The engine a voice uses when its note needs no pitch change: input is queued unchanged. */
class PassthroughPitchEngine final : public IPitchEngine
{
public:
    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float) override {}
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;

private:
    ChannelFifo queue;
    int channelCount = 0;
};
