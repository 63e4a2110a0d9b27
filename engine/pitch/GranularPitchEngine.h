#pragma once

#include <memory>

#include "IPitchEngine.h"

/** The "Granular" engine choice: this project's own granular stretcher (GranularStretcher, WSOLA
    grains, and its stream adapter) behind the engine interface. Fed in runs of at most maxRunFrames, as many output frames as
   input frames. Its latency is made up by a pre-roll, as the spectral engine's: a note's first output frame plays the sound's
   first frame, in line with the other layers. */
class GranularPitchEngine final : public IPitchEngine
{
public:
    static constexpr int maxRunFrames = 4096;
    static constexpr int outputArrayFrames = 4100;

    GranularPitchEngine();
    ~GranularPitchEngine() override;

    void prepare (double sampleRate, int numChannels) override;
    void reset() override;
    void setPitchSemitones (float semitones) override;
    void push (const float* const* input, int numFrames) override;
    [[nodiscard]] int available() override;
    int retrieve (float* const* output, int numFrames) override;
    [[nodiscard]] int getLatencySamples() override;
    bool preroll (const float* const* input, int numFrames) override;

private:
    struct State;
    std::unique_ptr<State> state;
};
