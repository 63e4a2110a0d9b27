#include "MasterStretch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <juce_core/juce_core.h>

namespace
{
constexpr float halfPi = 1.57079632679489661923f;

// A thread that has not caught up after this long is stuck: its frames are played as silence.
constexpr int maxThreadWaitMs = 1000;

/** Whether every sample is +0.0 exactly, the value that stands in for the idle stretcher. */
bool isPositiveZero (const float* samples, int numSamples) noexcept
{
    return std::all_of (samples, samples + numSamples, [] (float x) { return x == 0.0f && !std::signbit (x); });
}

/** Frames at the end of a stereo piece that are +0.0 in both channels. */
int64_t trailingZeros (const float* left, const float* right, int numFrames) noexcept
{
    int frames = 0;

    while (frames < numFrames && isPositiveZero (left + numFrames - 1 - frames, 1)
           && isPositiveZero (right + numFrames - 1 - frames, 1))
        ++frames;

    return frames;
}

double stretcherRatio (float ratio) noexcept
{
    return std::abs (ratio - 1.0f) >= MasterStretch::offTolerance ? (double) ratio : 1.0;
}
} // namespace

MasterStretch::MasterStretch() = default;
MasterStretch::~MasterStretch() = default;

void MasterStretch::prepare (double sampleRate, bool threaded)
{
    rate = sampleRate;
    fadeFrames = std::max<int64_t> (1, (int64_t) (crossfadeSeconds * rate));

    worker.prepare (sampleRate, threaded);

    for (auto& channel : history)
        channel.assign ((size_t) worker.getPreferredStartPad(), 0.0f);

    historyWrite = 0;

    const auto reserved = (int) (4 * ChannelFifo::compactThreshold + crossfadeSeconds * rate) + 4 * threadLeadFrames;

    for (auto* fifo : { &dry, &stretched })
    {
        fifo->setNumChannels (2);
        fifo->reserve (reserved);
    }

    restart();
}

void MasterStretch::restart (bool onThread) noexcept
{
    worker.restart (onThread);

    started = false;
    outputPosition = 0;
    sourcePosition = 0;
    stretchStart = 0;
    skipRemaining = 0;
    staged = 0;
    zeroInput = 0;
    zeroOutput = 0;
    idle = false;
    idleFrames = 0;
    standingIn = 0;
    missed = 0;
    dry.clear();
    stretched.clear();
}

bool MasterStretch::isOn (float ratio) noexcept
{
    return std::abs (ratio - 1.0f) >= offTolerance;
}

int64_t MasterStretch::splitFrames (float splitMs) const noexcept
{
    return (int64_t) std::max (0.0, (double) splitMs / 1000.0 * rate);
}

bool MasterStretch::isNeeded (float ratio) const noexcept
{
    return worker.isPrepared() && (started || isOn (ratio) || dry.framesAvailableInAllChannels() > 0);
}

int64_t MasterStretch::leadFrames (float ratio, float splitMs) const noexcept
{
    // How far ahead of the output the kick must be at the split for the stretcher to have its
    // first frame ready: about its start delay plus that much again divided by the ratio.
    if (!isOn (ratio) || (started && outputPosition >= stretchStart))
        return 0;

    const auto threadLead = worker.isOnThread() ? threadLeadFrames : 0;
    const auto atSplit = (double) worker.getStartDelay() * (1.0 + 1.0 / (double) ratio) + sourceChunkFrames + threadLead;
    const auto split = std::max<int64_t> (1, splitFrames (splitMs));
    return (int64_t) (atSplit * (double) std::min<int64_t> (outputPosition + 1, split) / (double) split);
}

bool MasterStretch::needsSourceForThread() const noexcept
{
    // As at the split (leadFrames), in output frames: the stretcher gives a frame once it has
    // taken its start delay twice over, once in output frames, and the thread's lead on top.
    const auto delay = (double) worker.getStartDelay();
    const auto taken = (double) (sourcePosition - stretchStart) * stretcherRatioNow;
    const auto needed = (double) (outputPosition + 1 - stretchStart) + delay * (1.0 + stretcherRatioNow)
                        + (sourceChunkFrames + threadLeadFrames) * stretcherRatioNow;
    return taken < needed;
}

void MasterStretch::render (float* left, float* right, int numFrames, float ratio, float splitMs, Source& source) noexcept
{
    stretcherRatioNow = stretcherRatio (ratio);

    for (int i = 0; i < numFrames; ++i)
    {
        // Before the split the kick is pulled a little further ahead with every frame, so the
        // stretcher finds its input there without one long render at the split.
        const auto beforeStretch = !started || outputPosition < stretchStart;

        for (int pulls = 0;
             beforeStretch && sourcePosition < outputPosition + 1 + leadFrames (ratio, splitMs) && pulls < maxPullsPerFrame;
             ++pulls)
            pullChunk (ratio, splitMs, source);

        for (int pulls = 0; !beforeStretch && worker.isOnThread() && needsSourceForThread() && pulls < maxPullsPerFrame; ++pulls)
            pullChunk (ratio, splitMs, source);

        float dryLeft = 0.0f, dryRight = 0.0f;

        if ((!started || outputPosition < stretchStart + fadeFrames)
            && !takeFrame (dry, dryLeft, dryRight, ratio, splitMs, source))
            dryLeft = dryRight = 0.0f;

        if (!started || outputPosition < stretchStart)
        {
            left[i] = dryLeft;
            right[i] = dryRight;
            ++outputPosition;
            continue;
        }

        float wetLeft = 0.0f, wetRight = 0.0f;

        if (!takeStretchedFrame (wetLeft, wetRight, ratio, splitMs, source))
            wetLeft = wetRight = 0.0f;

        // The stretched sound starts lined up with the untouched one, so the two add in phase: gains
        // that sum to one keep the level through the fade, where equal power would swell it by 3 dB.
        const auto x = (float) std::min<int64_t> (outputPosition - stretchStart, fadeFrames) / (float) fadeFrames;
        const auto wetGain = std::pow (std::sin (x * halfPi), 2.0f);
        const auto dryGain = 1.0f - wetGain;
        left[i] = dryLeft * dryGain + wetLeft * wetGain;
        right[i] = dryRight * dryGain + wetRight * wetGain;
        ++outputPosition;
    }
}

void MasterStretch::advance (const float* left, const float* right, int numFrames) noexcept
{
    outputPosition += numFrames;
    sourcePosition += numFrames;
    remember (left, right, numFrames);
}

void MasterStretch::remember (const float* left, const float* right, int numFrames) noexcept
{
    const auto length = (int) history[0].size();

    for (int i = std::max (0, numFrames - length); i < numFrames && length > 0; ++i)
    {
        history[0][(size_t) historyWrite] = left[i];
        history[1][(size_t) historyWrite] = right[i];
        historyWrite = (historyWrite + 1) % length;
    }
}

bool MasterStretch::takeFrame (ChannelFifo& fifo, float& left, float& right, float ratio, float splitMs, Source& source) noexcept
{
    for (int pulls = 0; fifo.framesAvailableInAllChannels() == 0; ++pulls)
    {
        if (pulls == maxPullsPerFrame)
            return false;

        pullChunk (ratio, splitMs, source);
    }

    float* frame[] = { &left, &right };
    return fifo.retrieve (frame, 1) == 1;
}

bool MasterStretch::takeStretchedFrame (float& left, float& right, float ratio, float splitMs, Source& source) noexcept
{
    if (!worker.isOnThread())
        return takeFrame (stretched, left, right, ratio, splitMs, source);

    if (stretched.framesAvailableInAllChannels() == 0)
        drainStretcher();

    if (stretched.framesAvailableInAllChannels() == 0 && waitingForThread)
        waitForThread();

    if (stretched.framesAvailableInAllChannels() == 0)
    {
        ++missed; // the thread is late: silence now, and its frame dropped when it comes
        return false;
    }

    float* frame[] = { &left, &right };
    return stretched.retrieve (frame, 1) == 1;
}

void MasterStretch::pullChunk (float ratio, float splitMs, Source& source) noexcept
{
    auto* left = chunk[0].data();
    auto* right = chunk[1].data();
    source.renderSource (left, right, sourceChunkFrames);

    auto unstretched = sourceChunkFrames;

    if (!started && isOn (ratio))
    {
        const auto split = std::max (splitFrames (splitMs), sourcePosition);

        if (split < sourcePosition + sourceChunkFrames)
        {
            const auto before = (int) (split - sourcePosition);
            remember (left, right, before);
            startStretching (split, ratio);
            unstretched = 0;
            feedStretcher (left + before, right + before, sourceChunkFrames - before);
        }
    }
    else if (started)
    {
        unstretched = 0;
        stretchChunk (left, right, ratio, source.isSourceAtRest());
    }

    if (unstretched > 0)
        remember (left, right, unstretched);

    // Untouched frames are kept for as long as the output plays them: up to the end of the fade.
    const auto dryFrames = started ? (int) std::clamp<int64_t> (stretchStart + fadeFrames - sourcePosition, 0, sourceChunkFrames)
                                   : sourceChunkFrames;
    dry.append (0, left, dryFrames);
    dry.append (1, right, dryFrames);
    sourcePosition += sourceChunkFrames;
}

void MasterStretch::startStretching (int64_t at, float ratio) noexcept
{
    started = true;
    stretchStart = at;
    worker.settle (stretcherRatio (ratio));
    skipRemaining = worker.getStartDelay();

    // The stretcher asks for some input before the first frame it is to line up with the split:
    // the kick just before the split gives it that without the fade-in that silence would.
    const auto length = (int) history[0].size();

    for (int done = 0; done < length;)
    {
        const auto count = std::min ({ sourceChunkFrames, length - done, length - (historyWrite + done) % length });
        const auto from = (size_t) ((historyWrite + done) % length);
        worker.process (history[0].data() + from, history[1].data() + from, count, stretcherRatio (ratio));
        done += count;
    }

    drainStretcher();
}

void MasterStretch::stretchChunk (const float* left, const float* right, float ratio, bool sourceAtRest) noexcept
{
    const auto silent = isPositiveZero (left, sourceChunkFrames) && isPositiveZero (right, sourceChunkFrames);

    if (idle && silent)
    {
        idleFrames += sourceChunkFrames;
        standInWhileIdle (ratio);
        return;
    }

    if (idle)
        catchUp();

    feedStretcher (left, right, sourceChunkFrames);
    zeroInput = silent ? zeroInput + sourceChunkFrames : 0;

    const auto quietFrames = idleAfterStartDelays * (int64_t) worker.getStartDelay();
    idle = sourceAtRest && zeroInput >= quietFrames && zeroOutput >= quietFrames;
    jassert (!idle || standingIn == 0); // the zeros just taken replaced any that stood in
}

void MasterStretch::standInWhileIdle (float ratio) noexcept
{
    static constexpr std::array<float, sourceChunkFrames> silence{};

    // The zeros stand in after everything the thread still owes: they wait until it is done.
    if (worker.isOnThread())
    {
        if (!worker.isCaughtUp())
            return;

        drainStretcher();
    }
    const auto owed = (int64_t) ((double) idleFrames * stretcherRatio (ratio)) - idleLagFrames;

    while (standingIn < owed)
    {
        const auto count = (int) std::min<int64_t> (owed - standingIn, sourceChunkFrames);
        stretched.append (0, silence.data(), count);
        stretched.append (1, silence.data(), count);
        standingIn += count;
    }
}

void MasterStretch::catchUp() noexcept
{
    static constexpr std::array<float, sourceChunkFrames> silence{};
    idle = false;

    // After a long silence the stretcher goes on from where it idled, rather than spend more
    // than a short piece of work in one block; its stretched sound then starts that much later.
    if (idleFrames <= (int64_t) (maxCatchUpSeconds * rate))
        for (; idleFrames > 0; idleFrames -= sourceChunkFrames)
            feedStretcher (silence.data(), silence.data(), sourceChunkFrames);
    else
        standingIn = 0;

    idleFrames = 0;
}

void MasterStretch::feedStretcher (const float* left, const float* right, int numFrames) noexcept
{
    // Always whole chunks, so the stretcher sees the same calls at every host block size.
    while (numFrames > 0)
    {
        const auto count = std::min (numFrames, sourceChunkFrames - staged);
        std::copy (left, left + count, staging[0].begin() + staged);
        std::copy (right, right + count, staging[1].begin() + staged);
        staged += count;
        left += count;
        right += count;
        numFrames -= count;

        if (staged == sourceChunkFrames)
        {
            worker.process (staging[0].data(), staging[1].data(), sourceChunkFrames, stretcherRatioNow);
            staged = 0;
            drainStretcher();
        }
    }
}

bool MasterStretch::waitUntilCaughtUp (int timeoutMs)
{
    // Collecting as it waits, so the thread always has room to deliver.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!worker.isCaughtUp())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        drainStretcher();
        juce::Thread::sleep (1);
    }

    drainStretcher();
    return true;
}

void MasterStretch::waitForThread() noexcept
{
    for (int waited = 0; waited < maxThreadWaitMs * 10 && !worker.isCaughtUp(); ++waited)
    {
        std::this_thread::sleep_for (std::chrono::microseconds (100));
        drainStretcher();

        if (stretched.framesAvailableInAllChannels() > 0)
            return;
    }

    drainStretcher();
}

void MasterStretch::drainStretcher() noexcept
{
    worker.collect ([this] (const float* left, const float* right, int numFrames) { takeStretched (left, right, numFrames); });
}

void MasterStretch::takeStretched (const float* left, const float* right, int got) noexcept
{
    const auto skip = std::min (got, skipRemaining);
    skipRemaining -= skip;

    // Frames that zeros already stood in for, while the stretcher idled: zeros themselves.
    const auto replaced = (int) std::min<int64_t> (got - skip, standingIn);
    jassert (isPositiveZero (left + skip, replaced) && isPositiveZero (right + skip, replaced));
    standingIn -= replaced;

    // Frames whose time passed while the thread was late.
    const auto late = (int) std::min<int64_t> (got - skip - replaced, missed);
    missed -= late;

    const auto first = skip + replaced + late;
    const auto fresh = got - first;
    const auto zeros = trailingZeros (left + first, right + first, fresh);
    zeroOutput = zeros == fresh ? zeroOutput + zeros : zeros;
    stretched.append (0, left + first, fresh);
    stretched.append (1, right + first, fresh);
}
