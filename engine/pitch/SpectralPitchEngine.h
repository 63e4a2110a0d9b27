#pragma once

#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "IPitchEngine.h"

namespace spectral
{
class SpectralStretcher;
}

/** The "Spectral" engine choice, the default: this project's own phase vocoder
    (SpectralStretcher) behind the engine interface. As many output frames as input frames, and
    a pre-roll of exactly its latency so that the shifted sound starts on the note's first frame. */
class SpectralPitchEngine final : public IPitchEngine
{
public:
    SpectralPitchEngine();
    ~SpectralPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;
    [[nodiscard]] int getLatencySamples() override;
    bool preroll (const float* const* input, int numFrames) override;

private:
    int channelCount = 0;
    std::unique_ptr<spectral::SpectralStretcher> stretch;
    float transposeSemitones = 0.0f;
    ChannelFifo queue;
    std::vector<std::vector<float>> work;
    std::vector<float*> workPointers;
    std::vector<const float*> inputPointers;
};
