#pragma once

#include <memory>
#include <vector>

#include "../ChannelFifo.h"
#include "IPitchEngine.h"

namespace spectral
{
class SpectralStretch;
}

/** The "Signalsmith" engine choice: this project's own spectral stretcher (SpectralStretch, a
    phase vocoder) behind the engine interface, in place of the library of that name, which is
    not packaged here. As many output frames as input frames, and a pre-roll of exactly its
    latency so that the shifted sound starts on the note's first frame. */
class SignalsmithPitchEngine final : public IPitchEngine
{
public:
    SignalsmithPitchEngine();
    ~SignalsmithPitchEngine() override;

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
    std::unique_ptr<spectral::SpectralStretch> stretch;
    float transposeSemitones = 0.0f;
    ChannelFifo queue;
    std::vector<std::vector<float>> work;
    std::vector<float*> workPointers;
    std::vector<const float*> inputPointers;
};
