#pragma once

#include <vector>

#include "LayerVoice.h"
#include "SourceReader.h"

/** Drives a voice's pitch engine: lines its output up with the start of the sound (pre-roll),
    feeds it the sample in fixed chunks whenever its output runs dry, and takes the output out.

    The engine is fed only when the voice needs its next frame, never ahead for the rest of a
    block: a library whose reset keeps traces of how much it was fed then sounds the same at every
    block size, and a sound rendered ahead in one piece is the sound a voice plays block by block. */
class EngineDriver
{
public:
    static constexpr int chunkFrames = 256;
    static constexpr int flushBaseFrames = 256;
    static constexpr double flushSeconds = 0.15;
    static constexpr double prerollSeconds = 0.5;

    /** Frames a voice keeps feeding silence after its source has ended, at a rate. */
    [[nodiscard]] static int flushFrames (double sampleRate) noexcept;

    /** Makes room for the longest pre-roll at a rate. */
    void prepare (double sampleRate);

    /** Takes up to maxFrames frames of the voice's engine output into output, feeding it first
        when it has none. Returns how many it took: 0 once the sound has run out. */
    int fetch (LayerVoice& voice, const SourceReader& source, float* const* output, int maxFrames) noexcept;

private:
    void feed (LayerVoice& voice, const SourceReader& source, int numFrames) noexcept;
    void preroll (LayerVoice& voice, const SourceReader& source, IPitchEngine& engine) noexcept;

    double rate = 44100.0;
    std::vector<float> prerollLeft, prerollRight;
    size_t prerollCapacity = 0;
};
