#include "MasterStretch.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace
{
constexpr RubberBand::RubberBandStretcher::Options stretchOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime
                                                                    | RubberBand::RubberBandStretcher::OptionEngineFiner
                                                                    | RubberBand::RubberBandStretcher::OptionChannelsTogether;
static_assert (stretchOptions == 0x30000001);

constexpr float halfPi = 1.57079632679489661923f;
} // namespace

MasterStretch::MasterStretch() = default;
MasterStretch::~MasterStretch() = default;

void MasterStretch::prepare (double sampleRate)
{
    rate = sampleRate;
    fadeFrames = std::max<int64_t> (1, (int64_t) (crossfadeSeconds * rate));

    stretcher = std::make_unique<RubberBand::RubberBandStretcher> ((size_t) sampleRate, 2, stretchOptions, 1.0, 1.0);
    stretcher->setMaxProcessSize (sourceChunkFrames);

    for (auto& channel : history)
        channel.assign (stretcher->getPreferredStartPad(), 0.0f);

    historyWrite = 0;

    const auto reserved = (int) (4 * ChannelFifo::compactThreshold + crossfadeSeconds * rate);

    for (auto* fifo : { &dry, &stretched })
    {
        fifo->setNumChannels (2);
        fifo->reserve (reserved);
    }

    restart();
}

void MasterStretch::restart() noexcept
{
    if (stretcher != nullptr)
        stretcher->reset();

    started = false;
    outputPosition = 0;
    sourcePosition = 0;
    stretchStart = 0;
    skipRemaining = 0;
    staged = 0;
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

bool MasterStretch::isNeeded (float ratio, float splitMs, int numFrames) const noexcept
{
    return stretcher != nullptr && (started || (isOn (ratio) && outputPosition + numFrames > splitFrames (splitMs)));
}

void MasterStretch::render (float* left, float* right, int numFrames, float ratio, float splitMs, Source& source) noexcept
{
    stretcher->setTimeRatio (isOn (ratio) ? (double) ratio : 1.0);

    // Up to the split the kick renders in step, so every event before it acts on its own sample.
    if (!started)
    {
        const auto inStep = (int) std::clamp<int64_t> (splitFrames (splitMs) - outputPosition, 0, numFrames);
        source.renderSource (left, right, inStep);
        advance (left, right, inStep);
        left += inStep;
        right += inStep;
        numFrames -= inStep;

        if (numFrames == 0)
            return;

        startStretching (outputPosition);
    }

    for (int i = 0; i < numFrames; ++i)
    {
        float dryLeft = 0.0f, dryRight = 0.0f, wetLeft = 0.0f, wetRight = 0.0f;

        if (outputPosition < stretchStart + fadeFrames && !takeDryFrame (dryLeft, dryRight, source))
            dryLeft = dryRight = 0.0f;

        if (!takeStretchedFrame (wetLeft, wetRight, source))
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

    const auto length = (int) history[0].size();

    for (int i = std::max (0, numFrames - length); i < numFrames && length > 0; ++i)
    {
        history[0][(size_t) historyWrite] = left[i];
        history[1][(size_t) historyWrite] = right[i];
        historyWrite = (historyWrite + 1) % length;
    }
}

bool MasterStretch::takeDryFrame (float& left, float& right, Source& source) noexcept
{
    for (int pulls = 0; dry.framesAvailableInAllChannels() == 0; ++pulls)
    {
        if (pulls == maxPullsPerFrame)
            return false;

        pullChunk (source);
    }

    float* frame[] = { &left, &right };
    return dry.retrieve (frame, 1) == 1;
}

bool MasterStretch::takeStretchedFrame (float& left, float& right, Source& source) noexcept
{
    for (int pulls = 0; stretched.framesAvailableInAllChannels() == 0; ++pulls)
    {
        if (pulls == maxPullsPerFrame)
            return false;

        pullChunk (source);
    }

    float* frame[] = { &left, &right };
    return stretched.retrieve (frame, 1) == 1;
}

void MasterStretch::pullChunk (Source& source) noexcept
{
    auto* left = chunk[0].data();
    auto* right = chunk[1].data();
    source.renderSource (left, right, sourceChunkFrames);

    // Untouched frames are kept for as long as the output plays them: up to the end of the fade.
    const auto dryFrames = (int) std::clamp<int64_t> (stretchStart + fadeFrames - sourcePosition, 0, sourceChunkFrames);
    dry.append (0, left, dryFrames);
    dry.append (1, right, dryFrames);

    feedStretcher (left, right, sourceChunkFrames);
    sourcePosition += sourceChunkFrames;
}

void MasterStretch::startStretching (int64_t at) noexcept
{
    started = true;
    stretchStart = at;
    settleAtCurrentRatio();
    skipRemaining = (int) stretcher->getStartDelay();

    // The stretcher asks for some input before the first frame it is to line up with the split:
    // the kick just before the split gives it that without the fade-in that silence would.
    const auto length = (int) history[0].size();

    for (int done = 0; done < length;)
    {
        const auto count = std::min ({ sourceChunkFrames, length - done, length - (historyWrite + done) % length });
        const auto from = (size_t) ((historyWrite + done) % length);
        const float* input[] = { history[0].data() + from, history[1].data() + from };
        stretcher->process (input, (size_t) count, false);
        done += count;
    }

    drainStretcher();
}

void MasterStretch::settleAtCurrentRatio() noexcept
{
    // A reset keeps the ratio the stretcher last ran at, and its first output frames depend on
    // it. One silent piece at the current ratio between two resets makes every start alike,
    // whatever ran before: a kick in a live session matches its offline render.
    const std::array<float, sourceChunkFrames> silence{};
    const float* input[] = { silence.data(), silence.data() };
    float* output[] = { retrieved[0].data(), retrieved[1].data() };

    stretcher->reset();
    stretcher->process (input, silence.size(), false);

    for (auto ready = stretcher->available(); ready > 0; ready = stretcher->available())
        if (stretcher->retrieve (output, (size_t) std::min (ready, retrieveFrames)) == 0)
            break;

    stretcher->reset();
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
            const float* input[] = { staging[0].data(), staging[1].data() };
            stretcher->process (input, (size_t) sourceChunkFrames, false);
            staged = 0;
            drainStretcher();
        }
    }
}

void MasterStretch::drainStretcher() noexcept
{
    float* output[] = { retrieved[0].data(), retrieved[1].data() };

    for (auto ready = stretcher->available(); ready > 0; ready = stretcher->available())
    {
        const auto got = (int) stretcher->retrieve (output, (size_t) std::min (ready, retrieveFrames));

        if (got == 0)
            return;

        const auto skip = std::min (got, skipRemaining);
        skipRemaining -= skip;
        stretched.append (0, output[0] + skip, got - skip);
        stretched.append (1, output[1] + skip, got - skip);
    }
}
