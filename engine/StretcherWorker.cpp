/*
 * Time-stretches stereo audio with one Rubber Band stretcher, either on the caller's thread or on
 * a worker thread, as chosen at each restart(). In line a post runs at once; on the worker it
 * waits its turn in a ring. Either way the stretched frames come back through the packets ring.
 * The stretcher has no lock, so only one thread may use it at a time, and restart() keeps to that
 * when it switches. prepare() must come first: it builds the stretcher and starts the worker.
 */
#include "StretcherWorker.h"

#include <algorithm>
#include <chrono>

#include <rubberband/RubberBandStretcher.h>

namespace
{
// Real-time mode lets the ratio change from one process() call to the next. The assertion below
// stops the build if the library's flags combine to another value.
constexpr RubberBand::RubberBandStretcher::Options stretchOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime
                                                                    | RubberBand::RubberBandStretcher::OptionEngineFiner
                                                                    | RubberBand::RubberBandStretcher::OptionChannelsTogether;
static_assert (stretchOptions == 0x30000001);

constexpr auto idlePoll = std::chrono::milliseconds (1);
} // namespace

StretcherWorker::StretcherWorker() = default;

StretcherWorker::~StretcherWorker()
{
    stopThread();
}

void StretcherWorker::prepare (double sampleRate, bool threaded)
{
    // The old worker must be gone before the rings are cleared and the stretcher is replaced,
    // since it uses them all.
    stopThread();
    posts.clear();
    packets.clear();
    posted = 0;
    done = 0;
    onThread = false;

    stretcher = std::make_unique<RubberBand::RubberBandStretcher> ((size_t) sampleRate, 2, stretchOptions, 1.0, 1.0);
    stretcher->setMaxProcessSize (maxPostFrames);
    startDelay = (int) stretcher->getStartDelay();
    startPad = (int) stretcher->getPreferredStartPad();

    if (threaded)
    {
        running = true;
        thread = std::thread ([this] { runThread(); });
    }
}

void StretcherWorker::stopThread()
{
    // The flag falls before the signal, so a woken worker finds it already down. A worker waiting
    // for a free packet polls the same flag, so a full ring cannot block the join.
    running = false;
    wake.signalAlways();

    if (thread.joinable())
        thread.join();
}

void StretcherWorker::restart (bool useThread) noexcept
{
    ++generation;
    useThread = useThread && thread.joinable();

    // Before work moves in line, the worker must finish its last post, or two threads would use
    // the stretcher at once. The other way needs no wait: without posts the worker leaves the
    // stretcher alone.
    if (onThread && !useThread)
        while (!isCaughtUp())
        {
            dropCollected(); // the thread may wait for room to deliver
            std::this_thread::sleep_for (idlePoll);
        }

    onThread = useThread;
    dropCollected();

    if (stretcher != nullptr)
        post (Task::reset, 1.0);
}

void StretcherWorker::dropCollected() noexcept
{
    while (packets.front() != nullptr)
        packets.pop();
}

void StretcherWorker::settle (double ratio) noexcept
{
    post (Task::settle, ratio);
}

bool StretcherWorker::process (const float* left, const float* right, int numFrames, double ratio) noexcept
{
    jassert (numFrames <= maxPostFrames);
    return post (Task::process, ratio, left, right, std::min (numFrames, maxPostFrames));
}

bool StretcherWorker::post (Task task, double ratio, const float* left, const float* right, int numFrames) noexcept
{
    if (!onThread)
    {
        if (task == Task::process)
            runProcess (left, right, numFrames, ratio, generation, false);
        else
            run ({ task, generation, ratio }, false);

        return true;
    }

    auto* slot = posts.back();

    // A full ring refuses the post instead of waiting; process() passes the false on to its
    // caller.
    if (slot == nullptr)
        return false;

    auto& next = *slot;
    next.task = task;
    next.generation = generation;
    next.ratio = ratio;
    next.numFrames = numFrames;

    if (numFrames > 0)
    {
        std::copy (left, left + numFrames, next.left.begin());
        std::copy (right, right + numFrames, next.right.begin());
    }

    posts.push();
    ++posted;
    wake.signal();
    return true;
}

void StretcherWorker::runThread()
{
    juce::ScopedNoDenormals noDenormals; // as on the audio thread, so both give the same frames
    juce::Thread::setCurrentThreadName ("Master stretch");

    while (running.load (std::memory_order_acquire))
    {
        if (held.load (std::memory_order_relaxed))
        {
            std::this_thread::sleep_for (idlePoll);
            continue;
        }

        const auto* next = posts.front();

        if (next == nullptr)
        {
            wake.sleepUnless ([this] { return posts.front() != nullptr || !running.load (std::memory_order_acquire); });
            continue;
        }

        run (*next, true);
        // Popped only after the run, which reads the slot in place: an earlier pop would let the
        // poster overwrite it.
        posts.pop();
        done.fetch_add (1, std::memory_order_release);
    }
}

void StretcherWorker::run (const Post& next, bool onWorker) noexcept
{
    switch (next.task)
    {
        case Task::reset: stretcher->reset(); break;
        case Task::settle: settleNow (next.ratio); break;
        case Task::process:
            runProcess (next.left.data(), next.right.data(), next.numFrames, next.ratio, next.generation, onWorker);
            break;
    }
}

void StretcherWorker::runProcess (const float* left, const float* right, int numFrames, double ratio,
                                  std::uint32_t postGeneration, bool onWorker) noexcept
{
    stretcher->setTimeRatio (ratio);
    const float* input[] = { left, right };
    stretcher->process (input, (size_t) numFrames, false);
    deliver (postGeneration, onWorker);
}

void StretcherWorker::settleNow (double ratio) noexcept
{
    // A reset keeps the ratio the stretcher last ran at, and its first output frames depend on
    // it. One silent piece at ratio 1 between two resets makes every start alike, whatever ran
    // before, so a kick in a live session matches its offline render; and from ratio 1 the
    // stretcher eases into the new ratio instead of starting with a swell.
    const std::array<float, maxPostFrames> silence{};
    const float* input[] = { silence.data(), silence.data() };
    float* output[] = { discarded[0].data(), discarded[1].data() };

    stretcher->setTimeRatio (1.0);
    stretcher->reset();
    stretcher->process (input, silence.size(), false);

    // Throws the silence's output away; the break keeps the loop from spinning if retrieve()
    // yields nothing.
    for (auto ready = stretcher->available(); ready > 0; ready = stretcher->available())
        if (stretcher->retrieve (output, (size_t) std::min (ready, packetFrames)) == 0)
            break;

    stretcher->reset();
    stretcher->setTimeRatio (ratio);
}

StretcherWorker::Packet* StretcherWorker::nextFreePacket (bool onWorker) noexcept
{
    for (;;)
    {
        if (auto* packet = packets.back())
            return packet;

        // In line, the caller collects after every post, so the queue is never full there; the
        // thread waits for the audio thread to collect.
        if (!onWorker || !running.load (std::memory_order_acquire))
            return nullptr;

        std::this_thread::sleep_for (idlePoll);
    }
}

void StretcherWorker::deliver (std::uint32_t postGeneration, bool onWorker) noexcept
{
    // With packetFrames + 10 frames ready, this fills one whole packet and one of 10, provided
    // retrieve() gives all it is asked for.
    for (auto ready = stretcher->available(); ready > 0; ready = stretcher->available())
    {
        auto* packet = nextFreePacket (onWorker);
        // Without a packet the frames still leave the stretcher, so they cannot come out with a
        // later post.
        float* output[] = { packet != nullptr ? packet->left.data() : discarded[0].data(),
                            packet != nullptr ? packet->right.data() : discarded[1].data() };
        const auto got = (int) stretcher->retrieve (output, (size_t) std::min (ready, packetFrames));

        if (got == 0)
            return;

        if (packet != nullptr)
        {
            // This is the post's own number: a post made in generation 4 but run after restart()
            // moved to 5 still marks its packets 4, which tells them from new ones.
            packet->generation = postGeneration;
            packet->numFrames = got;
            packets.push();
        }
    }
}
