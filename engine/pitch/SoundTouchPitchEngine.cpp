#include "SoundTouchPitchEngine.h"

#include <algorithm>
#include <cmath>

#include <SoundTouch.h>

namespace
{
constexpr int minReservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;

constexpr double maxRatio = 8.0; // three octaves
constexpr double minRatio = 1.0 / maxRatio;

// The lowest tone a kick's tail holds, and how many of its periods a sequence spans: splices
// that far apart, each aligned within a period, keep the tail's pitch.
constexpr double lowestToneHz = 40.0;
constexpr double sequencePeriods = 4.0;
// A short overlap keeps the shortest sequence (two overlaps) short enough for the read-ahead
// budget at the far end of the range.
constexpr double overlapMs = 6.0;
constexpr double minSequenceMs = 2.0 * overlapMs + 1.0;
constexpr double minSeekMs = 2.0;
constexpr double maxSeekMs = 50.0;

// How far the stretcher may read ahead of its output, in input time: within the frames a voice
// feeds after its sound has ended, so that the end of the sound comes out before it stops.
constexpr double readAheadBudgetMs = 115.0;
} // namespace

SoundTouchPitchEngine::SoundTouchPitchEngine() = default;
SoundTouchPitchEngine::~SoundTouchPitchEngine() = default;

void SoundTouchPitchEngine::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    channelCount = numChannels;
    pitchSemitones = 0.0f;

    if (soundTouch == nullptr)
        soundTouch = std::make_unique<soundtouch::SoundTouch>();

    soundTouch->setSampleRate ((unsigned int) sampleRate);
    soundTouch->setChannels ((unsigned int) numChannels); // throws for a count outside 1..16

    // At rate 1 SoundTouch's anti-alias filter, cut off at the Nyquist frequency, passes everything
    // and only costs a convolution; the resampler removes what would fold back.
    soundTouch->setSetting (SETTING_USE_AA_FILTER, 0);
    soundTouch->setSetting (SETTING_USE_QUICKSEEK, 0);
    soundTouch->setSetting (SETTING_OVERLAP_MS, (int) overlapMs);
    soundTouch->setTempo (1.0);
    soundTouch->setRate (1.0);
    soundTouch->setPitch (1.0);

    interleavedInput.assign ((size_t) (chunkFrames * channelCount), 0.0f);
    interleavedOutput.assign ((size_t) (chunkFrames * channelCount), 0.0f);
    stretched.assign ((size_t) channelCount, std::vector<float> ((size_t) chunkFrames, 0.0f));
    resampled.assign ((size_t) channelCount, std::vector<float> ((size_t) chunkFrames, 0.0f));
    stretchedPointers.clear();
    resampledPointers.clear();
    inputPointers.assign ((size_t) channelCount, nullptr);

    for (int c = 0; c < channelCount; ++c)
    {
        stretchedPointers.push_back (stretched[(size_t) c].data());
        resampledPointers.push_back (resampled[(size_t) c].data());
    }

    resampler.setRatio (1.0);
    resampler.prepare (channelCount, minRatio, maxRatio, chunkFrames);
    queue.setNumChannels (channelCount);

    const auto largestQueue = fillQueuesToCapacity();
    queue.reserve (std::max (minReservedQueueFrames, (int) (2 * largestQueue) + 2 * latencyFrames));
    reset();
}

void SoundTouchPitchEngine::applyRatio (double ratio)
{
    // The stretcher hears the input's tones moved by the ratio when the resampler comes first,
    // and takes that many more frames for each frame of input.
    const auto period = 1000.0 / (lowestToneHz * (resampleFirst ? ratio : 1.0));
    const auto framesPerInputFrame = resampleFirst ? 1.0 / ratio : 1.0;
    const auto tempo = 1.0 / ratio;
    const auto budget = readAheadBudgetMs * framesPerInputFrame;

    // SoundTouch waits for max (tempo × (sequence - overlap) + overlap, sequence) + seek window
    // before it splices; the seek window takes up to a third of the budget, the sequence the rest.
    const auto seek = std::clamp (period, minSeekMs, std::min (maxSeekMs, budget / 3.0));
    const auto longestSequence = tempo > 1.0 ? overlapMs + (budget - overlapMs - seek) / tempo : budget - seek;
    const auto sequence = std::max (minSequenceMs, std::min (sequencePeriods * period, longestSequence));

    soundTouch->setSetting (SETTING_SEQUENCE_MS, (int) std::lround (sequence));
    soundTouch->setSetting (SETTING_SEEKWINDOW_MS, (int) std::lround (seek));
    soundTouch->setTempo (tempo);
}

int64_t SoundTouchPitchEngine::readAheadFrames (double ratio)
{
    applyRatio (ratio);
    const auto framesPerInputFrame = resampleFirst ? 1.0 / ratio : 1.0;
    // The stretcher waits for SETTING_INITIAL_LATENCY frames of its input before a splice and keeps
    // an overlap of its output back for the next one.
    const auto inputHeld = soundTouch->getSetting (SETTING_INITIAL_LATENCY) / framesPerInputFrame;
    const auto outputHeld = overlapMs * sampleRate / 1000.0 / (resampleFirst ? 1.0 : ratio);
    const auto resamplerFrames = StreamResampler::kernelZeroCrossings / StreamResampler::cutoffPerNyquist * std::max (1.0, ratio)
                                 / (resampleFirst ? 1.0 : ratio);
    return (int64_t) std::ceil (inputHeld + outputHeld + resamplerFrames) + chunkFrames;
}

int64_t SoundTouchPitchEngine::fillQueuesToCapacity()
{
    // Each end of the range, in each order of the stages: SoundTouch holds back the most input
    // just before a splice at the fastest tempo, and stretches all of it the furthest when the
    // tempo then jumps to the slowest.
    int64_t largestQueue = 0, largestReadAhead = 0;

    for (const auto order : { false, true })
    {
        resampleFirst = order;

        for (int semitone = -(int) maxShiftSemitones; semitone <= (int) maxShiftSemitones; ++semitone)
            largestReadAhead = std::max (largestReadAhead, readAheadFrames (std::exp2 (semitone / 12.0)));

        for (const auto [from, to] : { std::pair{ minRatio, maxRatio }, std::pair{ maxRatio, minRatio } })
        {
            soundTouch->clear();
            resampler.reset();
            queue.clear();
            applyRatio (from);

            const auto held = (int) soundTouch->getSetting (SETTING_INITIAL_LATENCY) - 1 + chunkFrames;
            const std::vector<float> silence ((size_t) (held * channelCount), 0.0f);
            soundTouch->putSamples (silence.data(), (unsigned int) held);
            drainStretcher();

            applyRatio (to);
            soundTouch->putSamples (silence.data(), (unsigned int) chunkFrames);
            drainStretcher();
            largestQueue = std::max (largestQueue, (int64_t) queue.framesAvailable());
        }
    }

    latencyFrames = (int) largestReadAhead;
    return largestQueue;
}

void SoundTouchPitchEngine::reset()
{
    if (soundTouch != nullptr)
    {
        soundTouch->clear();
        resampleFirst = false;
        applyRatio (std::exp2 ((double) pitchSemitones / 12.0));
    }

    resampler.reset();
    queue.clear();
    orderChosen = false;
    framesPushed = 0;
    framesRetrieved = 0;
}

void SoundTouchPitchEngine::setPitchSemitones (float semitones)
{
    semitones = std::clamp (semitones, -maxShiftSemitones, maxShiftSemitones);

    // The voice sets the pitch every block: only a real change reaches the library.
    if (soundTouch == nullptr || semitones == pitchSemitones)
        return;

    pitchSemitones = semitones;
    const auto ratio = std::exp2 ((double) semitones / 12.0);
    applyRatio (ratio);
    resampler.setRatio (ratio);
}

void SoundTouchPitchEngine::push (const float* const* input, int numFrames)
{
    if (soundTouch == nullptr || channelCount < 1)
        return;

    if (!orderChosen)
    {
        resampleFirst = pitchSemitones < 0.0f;
        orderChosen = true;
        applyRatio (std::exp2 ((double) pitchSemitones / 12.0));
    }

    // Small pieces keep what SoundTouch produces at once within the queues filled in prepare.
    for (int start = 0; start < numFrames; start += chunkFrames)
    {
        const auto frames = std::min (chunkFrames, numFrames - start);

        for (int c = 0; c < channelCount; ++c)
            inputPointers[(size_t) c] = input[c] + start;

        if (resampleFirst)
        {
            resampler.write (inputPointers.data(), frames);
            drainResampler();
        }
        else
        {
            feedStretcher (inputPointers.data(), frames);
            drainStretcher();
        }
    }

    framesPushed += std::max (0, numFrames);
}

void SoundTouchPitchEngine::feedStretcher (const float* const* input, int numFrames) noexcept
{
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < numFrames; ++i)
            interleavedInput[(size_t) (i * channelCount + c)] = input[c][i];

    soundTouch->putSamples (interleavedInput.data(), (unsigned int) numFrames);
}

void SoundTouchPitchEngine::drainStretcher() noexcept
{
    for (;;)
    {
        const auto got = (int) soundTouch->receiveSamples (interleavedOutput.data(), (unsigned int) chunkFrames);

        if (got <= 0)
            return;

        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < got; ++i)
                stretched[(size_t) c][(size_t) i] = interleavedOutput[(size_t) (i * channelCount + c)];

        if (resampleFirst)
        {
            for (int c = 0; c < channelCount; ++c)
                queue.append (c, stretched[(size_t) c].data(), got);
        }
        else
        {
            resampler.write (stretchedPointers.data(), got);
            drainResampler();
        }
    }
}

void SoundTouchPitchEngine::drainResampler() noexcept
{
    // Everything the resampler can make is taken out before its next piece of input goes in, so
    // it always has room for one.
    for (;;)
    {
        const auto made = resampler.read (resampledPointers.data(), chunkFrames);

        if (made == 0)
            return;

        if (resampleFirst)
        {
            feedStretcher (resampledPointers.data(), made);
            drainStretcher();
        }
        else
        {
            for (int c = 0; c < channelCount; ++c)
                queue.append (c, resampled[(size_t) c].data(), made);
        }
    }
}

int SoundTouchPitchEngine::available()
{
    // Output is handed out a fixed distance behind the input, so that it comes in step with it
    // rather than a whole sequence at a time.
    const auto due = framesPushed - latencyFrames - framesRetrieved;
    return (int) std::clamp<int64_t> (due, 0, queue.framesAvailable());
}

int SoundTouchPitchEngine::retrieve (float* const* output, int numFrames)
{
    const auto taken = queue.retrieve (output, std::min (numFrames, available()));
    framesRetrieved += taken;
    return taken;
}

int SoundTouchPitchEngine::getLatencySamples()
{
    return latencyFrames;
}

bool SoundTouchPitchEngine::preroll (const float* const* input, int numFrames)
{
    if (soundTouch == nullptr)
        return false;

    push (input, numFrames);
    return true;
}
