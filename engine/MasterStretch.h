#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ChannelFifo.h"
#include "StretcherWorker.h"

/** The time-stretch of the kick after its split point, on Rubber Band's real-time finer engine.

    Up to the split the kick plays untouched; from there its stretched continuation takes over
    over 40 ms. The stretcher needs its input some 70 to 140 ms ahead of its first frame, so while
    the ratio is on the kick is not rendered in step with the output: the stretch pulls it from
    its source in fixed chunks, counted from the note-on, whenever the next output frame needs
    them, a little further ahead with every frame up to the split, so the stretcher finds its input
    there without one long render. After the split the layers run behind the output (ratio above
    1) or further ahead (below 1) until the next note-on brings them back in step. Events reach the
    layers at the point the source has reached, so before the split a note-off or a pitch
    controller is heard up to that lead late; the result is the same at every host block size.

    Played in real time, the stretcher runs on a thread of its own (StretcherWorker), since one
    of its hops takes longer than a block of 64 frames lasts. The kick is then pulled a further
    threadLeadFrames ahead, before and after the split, and the thread stretches it while the
    output catches up, so the audio thread only copies. The stretcher sees the same calls, so a
    kick sounds as it does offline, except that a note-off or controller during the kick reaches
    the layers up to that much further ahead. Should the thread fall behind, the frames it has
    not given are played as silence and dropped when they come, so the kick stays in time.

    Once the kick has died away (no voice sounds, and the stretcher has taken and given only exact
    zeros for a while) the stretcher idles: it would only turn silence into silence, so the
    silent chunks are counted instead of stretched and zeros stand in for its output, a little
    fewer than it would give. Should sound come back before the next note-on (an echo of a
    layer's delay), the counted silence is fed to the stretcher first and its output for it
    replaces the zeros that stood in, so the stretched sound is the same as if it had never
    idled. */
class MasterStretch
{
public:
    /** Renders the next frames of the kick before the stretch. */
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual void renderSource (float* left, float* right, int numFrames) noexcept = 0;

        /** Whether nothing sounds that a note-off or a controller could still change, so that
            the source can only give silence or the tails of its effects. */
        [[nodiscard]] virtual bool isSourceAtRest() const noexcept { return false; }
    };

    static constexpr int sourceChunkFrames = 256;
    static constexpr double crossfadeSeconds = 0.04;
    static constexpr float offTolerance = 0.001f;

    /** Source chunks one output frame may pull before the stretcher counts as stuck: far more
        than its lead of some 5000 frames needs. */
    static constexpr int maxPullsPerFrame = 64;

    /** Exact zeros the stretcher must have taken and given, in start delays, before it idles:
        twice its analysis window, so no sound it took earlier can still come out. */
    static constexpr int idleAfterStartDelays = 4;

    /** How far the zeros that stand in for the idle stretcher's output stay behind its time
        ratio: more than its output ever lags that ratio, so it always owes at least as much as
        stood in. */
    static constexpr int idleLagFrames = 2048;

    /** The longest silence an idle stretcher catches up on when sound comes back, so that doing
        so stays a short piece of work on the audio thread. */
    static constexpr double maxCatchUpSeconds = 1.0;

    /** How much further ahead the kick is pulled while the stretcher runs on its thread: the
        time the thread has for its work, some 46 ms at 44.1 kHz. */
    static constexpr int threadLeadFrames = 2048;

    MasterStretch();
    ~MasterStretch();

    /** Builds the stretcher for a rate, with its thread when threaded; only while no audio runs. */
    void prepare (double sampleRate, bool threaded = false);

    /** Audio thread, at a note-on: the kick plays in step from here until its split; the
        stretcher runs on its thread for this note when onThread (in real time only: leaving the
        thread waits for it). */
    void restart (bool onThread = false) noexcept;

    /** Audio thread: whether a late thread is waited for instead of played as silence, for a
        host that renders faster than real time without saying so (the thread could not keep up). */
    void setWaitingForThread (bool shouldWait) noexcept { waitingForThread = shouldWait; }

    /** Whether the next output goes through render(): else the caller renders the source in
        step, straight into the output, and hands the frames to advance(). */
    [[nodiscard]] bool isNeeded (float ratio) const noexcept;

    /** Audio thread: frames the caller rendered in step; the last of them prime the stretcher. */
    void advance (const float* left, const float* right, int numFrames) noexcept;

    /** Audio thread: the next numFrames of output, pulled from the source as needed. */
    void render (float* left, float* right, int numFrames, float ratio, float splitMs, Source& source) noexcept;

    /** Stretched frames made but not yet played. */
    [[nodiscard]] int queuedFrames() const noexcept { return stretched.framesAvailableInAllChannels(); }

    /** Frames since the last note-on, of output and of the source. */
    [[nodiscard]] int64_t getOutputPosition() const noexcept { return outputPosition; }
    [[nodiscard]] int64_t getSourcePosition() const noexcept { return sourcePosition; }

    /** For tests and measurements: waits until the stretcher's thread has done what was posted. */
    bool waitUntilCaughtUp (int timeoutMs);

    /** For tests: holds the stretcher's thread, as a starved thread would stand. */
    void holdThread (bool shouldHold) noexcept { worker.hold (shouldHold); }

private:
    [[nodiscard]] static bool isOn (float ratio) noexcept;
    [[nodiscard]] int64_t splitFrames (float splitMs) const noexcept;
    [[nodiscard]] int64_t leadFrames (float ratio, float splitMs) const noexcept;
    [[nodiscard]] bool needsSourceForThread() const noexcept;
    void remember (const float* left, const float* right, int numFrames) noexcept;
    void pullChunk (float ratio, float splitMs, Source& source) noexcept;
    void startStretching (int64_t at, float ratio) noexcept;
    void stretchChunk (const float* left, const float* right, float ratio, bool sourceAtRest) noexcept;
    void standInWhileIdle (float ratio) noexcept;
    void catchUp() noexcept;
    void feedStretcher (const float* left, const float* right, int numFrames) noexcept;
    void drainStretcher() noexcept;
    void waitForThread() noexcept;
    void takeStretched (const float* left, const float* right, int numFrames) noexcept;
    [[nodiscard]] bool takeStretchedFrame (float& left, float& right, float ratio, float splitMs, Source& source) noexcept;
    /** Takes the next frame of the untouched or the stretched sound, pulling the kick until one is
        there; false when the source gives none. */
    [[nodiscard]] bool takeFrame (ChannelFifo& fifo, float& left, float& right, float ratio, float splitMs,
                                  Source& source) noexcept;

    double rate = 44100.0;
    StretcherWorker worker;
    double stretcherRatioNow = 1.0;

    bool started = false;
    int64_t outputPosition = 0;
    int64_t sourcePosition = 0;
    int64_t stretchStart = 0; // where the stretched sound begins, in source and in output frames
    int skipRemaining = 0;
    int64_t fadeFrames = 1;

    int64_t zeroInput = 0;  // exact zeros fed to the stretcher since its last sound
    int64_t zeroOutput = 0; // exact zeros taken from it since its last sound
    bool idle = false;
    int64_t idleFrames = 0; // silent source frames not stretched while idle
    int64_t standingIn = 0; // zeros queued for the idle stretcher's output, not yet replaced
    int64_t missed = 0;     // frames played as silence because the thread was late, to drop
    bool waitingForThread = false;

    ChannelFifo dry;       // source frames pulled ahead that the fade still plays untouched
    ChannelFifo stretched; // the stretcher's output, waiting to be played

    std::array<std::vector<float>, 2> history; // the last frames rendered in step, a ring
    int historyWrite = 0;

    std::array<std::array<float, sourceChunkFrames>, 2> chunk{};
    std::array<std::array<float, sourceChunkFrames>, 2> staging{};
    int staged = 0;
};
