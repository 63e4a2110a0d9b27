#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ChannelFifo.h"

namespace RubberBand
{
class RubberBandStretcher;
}

/** The time-stretch of the kick after its split point, on Rubber Band's real-time finer engine.

    Up to the split the kick plays untouched; from there its stretched continuation takes over
    with equal-power gains over 40 ms. The stretcher needs its input some 80 ms ahead of the output
    it makes, so from the split on the kick is no longer rendered in step with the output: the
    stretch pulls it from its source in fixed chunks whenever the next output frame needs them.
    The layers then run ahead of the output at the split, and behind it (ratio above 1) or further
    ahead (below 1) after it, until the next note-on brings them back in step. Pulling per output
    frame in chunks counted from the split makes the result the same at every host block size. */
class MasterStretch
{
public:
    /** Renders the next frames of the kick before the stretch. */
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual void renderSource (float* left, float* right, int numFrames) noexcept = 0;
    };

    static constexpr int sourceChunkFrames = 256;
    static constexpr double crossfadeSeconds = 0.04;
    static constexpr float offTolerance = 0.001f;

    /** Source chunks one output frame may pull before the stretcher counts as stuck: far more
        than its lead of some 5000 frames needs. */
    static constexpr int maxPullsPerFrame = 64;

    MasterStretch();
    ~MasterStretch();

    /** Builds the stretcher for a rate; only while no audio runs. */
    void prepare (double sampleRate);

    /** Audio thread, at a note-on: the kick plays in step from here until its split. */
    void restart() noexcept;

    /** Whether the next numFrames of output go through render(): else the caller renders the
        source in step, straight into the output, and counts the frames with advance(). */
    [[nodiscard]] bool isNeeded (float ratio, float splitMs, int numFrames) const noexcept;

    /** Audio thread: frames the caller rendered in step; the last of them prime the stretcher. */
    void advance (const float* left, const float* right, int numFrames) noexcept;

    /** Audio thread: the next numFrames of output, pulled from the source as needed. */
    void render (float* left, float* right, int numFrames, float ratio, float splitMs, Source& source) noexcept;

    /** Stretched frames made but not yet played. */
    [[nodiscard]] int queuedFrames() const noexcept { return stretched.framesAvailableInAllChannels(); }

    /** Frames since the last note-on, of output and of the source. */
    [[nodiscard]] int64_t getOutputPosition() const noexcept { return outputPosition; }
    [[nodiscard]] int64_t getSourcePosition() const noexcept { return sourcePosition; }

private:
    [[nodiscard]] static bool isOn (float ratio) noexcept;
    [[nodiscard]] int64_t splitFrames (float splitMs) const noexcept;
    void pullChunk (Source& source) noexcept;
    void startStretching (int64_t at) noexcept;
    void settleAtCurrentRatio() noexcept;
    void feedStretcher (const float* left, const float* right, int numFrames) noexcept;
    void drainStretcher() noexcept;
    [[nodiscard]] bool takeDryFrame (float& left, float& right, Source& source) noexcept;
    [[nodiscard]] bool takeStretchedFrame (float& left, float& right, Source& source) noexcept;

    double rate = 44100.0;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;

    bool started = false;
    int64_t outputPosition = 0;
    int64_t sourcePosition = 0;
    int64_t stretchStart = 0; // where the stretched sound begins, in source and in output frames
    int skipRemaining = 0;
    int64_t fadeFrames = 1;

    ChannelFifo dry;       // source frames pulled ahead that the fade still plays untouched
    ChannelFifo stretched; // the stretcher's output, waiting to be played

    std::array<std::vector<float>, 2> history; // the last frames rendered in step, a ring
    int historyWrite = 0;

    std::array<std::array<float, sourceChunkFrames>, 2> chunk{};
    std::array<std::array<float, sourceChunkFrames>, 2> staging{};
    int staged = 0;

    static constexpr int retrieveFrames = 4096;
    std::array<std::array<float, retrieveFrames>, 2> retrieved{};
};
