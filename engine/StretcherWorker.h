#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "SlotQueue.h"
#include "ThreadWake.h"

namespace RubberBand
{
class RubberBandStretcher;
}

/** The master stretch's Rubber Band stretcher, run in line on the calling thread or on a thread
    of its own.

    The caller (the audio thread) posts what the stretcher is to do: start over, settle at a
    ratio, take a piece of input. It collects what the stretcher gave, in order. In line, a post
    is done at once; on the thread, posts queue up and the stretcher works through them while the
    audio thread goes on, so a block costs the audio thread a copy instead of a stretcher hop,
    which at 64 frames takes longer than the block lasts. Either way the stretcher sees the same
    calls in the same order and gives the same frames.

    The thread is used from a restart on, and left at a restart: leaving it waits until it has
    done what was posted, so only a caller that may wait (an offline render) leaves it. Every
    restart begins a new generation; what the thread gives for an earlier one is dropped. With
    nothing posted, the thread sleeps until the next post wakes it (ThreadWake). */
class StretcherWorker
{
public:
    static constexpr int maxPostFrames = 256;
    static constexpr int packetFrames = 4096;
    static constexpr int queuedPosts = 512;
    static constexpr int queuedPackets = 32;

    StretcherWorker();
    ~StretcherWorker();

    /** Builds the stretcher for a rate and, when threaded, starts the thread; only while no
        audio runs. */
    void prepare (double sampleRate, bool threaded);

    [[nodiscard]] bool isPrepared() const noexcept { return stretcher != nullptr; }

    /** The stretcher's start delay and preferred start pad: the same at every ratio. */
    [[nodiscard]] int getStartDelay() const noexcept { return startDelay; }
    [[nodiscard]] int getPreferredStartPad() const noexcept { return startPad; }

    /** Audio thread: starts over, on the thread or in line. Going in line waits for the thread. */
    void restart (bool onThread) noexcept;

    [[nodiscard]] bool isOnThread() const noexcept { return onThread; }

    /** Audio thread: makes every start alike whatever ran before (see MasterStretch), then sets
        the ratio. */
    void settle (double ratio) noexcept;

    /** Audio thread: input at a ratio, at most maxPostFrames. False when the queue is full: the
        thread has fallen far behind and the piece is lost. */
    bool process (const float* left, const float* right, int numFrames, double ratio) noexcept;

    /** Audio thread: the frames the stretcher has given since the last call, in pieces, in order. */
    template <typename Take>
    void collect (Take&& take) noexcept
    {
        for (const auto* packet = packets.front(); packet != nullptr; packet = packets.front())
        {
            if (packet->generation == generation)
                take (packet->left.data(), packet->right.data(), packet->numFrames);

            packets.pop();
        }
    }

    /** Whether the thread has done everything posted. */
    [[nodiscard]] bool isCaughtUp() const noexcept { return done.load (std::memory_order_acquire) == posted; }

    /** For tests: holds the thread before its next post, as a starved thread would stand. */
    void hold (bool shouldHold) noexcept { held = shouldHold; }

private:
    enum class Task
    {
        reset,
        settle,
        process
    };

    struct Post
    {
        Task task = Task::process;
        std::uint32_t generation = 0;
        double ratio = 1.0;
        int numFrames = 0;
        std::array<float, maxPostFrames> left{}, right{};
    };

    struct Packet
    {
        std::uint32_t generation = 0;
        int numFrames = 0;
        std::array<float, packetFrames> left{}, right{};
    };

    void stopThread();
    void runThread();
    bool post (Task task, double ratio, const float* left = nullptr, const float* right = nullptr, int numFrames = 0) noexcept;
    void run (const Post& post, bool onWorker) noexcept;
    void runProcess (const float* left, const float* right, int numFrames, double ratio, std::uint32_t postGeneration,
                     bool onWorker) noexcept;
    void settleNow (double ratio) noexcept;
    void deliver (std::uint32_t postGeneration, bool onWorker) noexcept;
    [[nodiscard]] Packet* nextFreePacket (bool onWorker) noexcept;
    void dropCollected() noexcept;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int startDelay = 0;
    int startPad = 0;

    SlotQueue<Post> posts{ queuedPosts };
    SlotQueue<Packet> packets{ queuedPackets };

    std::uint32_t generation = 0; // the audio thread's
    bool onThread = false;
    std::uint64_t posted = 0;
    std::atomic<std::uint64_t> done{ 0 };

    std::thread thread;
    std::atomic<bool> running{ false };
    std::atomic<bool> held{ false };
    ThreadWake wake;

    std::array<std::array<float, packetFrames>, 2> discarded{};
};
