#include "SoundTouchPitchEngine.h"

#include <algorithm>
#include <cmath>

#include <SoundTouch.h>

namespace
{
constexpr int minReservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;

// When the tempo drops from the fastest to the slowest while SoundTouch holds back the most input,
// it releases up to three processing sequences at once, about a quarter of a second of audio;
// the queue keeps room for twice that.
constexpr double reservedQueueSeconds = 0.5;

constexpr double maxRatio = 4.0;
constexpr double minRatio = 1.0 / maxRatio;

// SoundTouch holds back at most one processing sequence of input, 151 ms at the fastest tempo (four
// sequences of 40 ms less their 8 ms overlap, plus the overlap and a 15 ms seek window), and may
// then stretch all of it by the slowest tempo's factor in one go. Pieces longer than that at both
// ends of the range make its queues larger than any chunk can need later.
constexpr double fillSeconds = 0.2;
constexpr int fillRounds = 2;
} // namespace

SoundTouchPitchEngine::SoundTouchPitchEngine() = default;
SoundTouchPitchEngine::~SoundTouchPitchEngine() = default;

void SoundTouchPitchEngine::prepare (double sampleRate, int numChannels)
{
    channelCount = numChannels;
    pitchSemitones = 0.0f;

    if (soundTouch == nullptr)
        soundTouch = std::make_unique<soundtouch::SoundTouch>();

    soundTouch->setSampleRate ((unsigned int) sampleRate);
    soundTouch->setChannels ((unsigned int) numChannels); // throws for a count outside 1..16

    // At rate 1 SoundTouch's anti-alias filter, cut off at the Nyquist frequency, passes everything
    // and only costs a convolution; the resampler removes what would fold back.
    soundTouch->setSetting (SETTING_USE_AA_FILTER, 0);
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

    fillQueuesToCapacity ((int) std::ceil (fillSeconds * sampleRate));
    soundTouch->setTempo (1.0);
    soundTouch->clear();
    orderChosen = false;

    queue.setNumChannels (channelCount);
    queue.reserve (std::max (minReservedQueueFrames, (int) std::ceil (reservedQueueSeconds * sampleRate)));
}

void SoundTouchPitchEngine::fillQueuesToCapacity (int fillFrames)
{
    const std::vector<float> silence ((size_t) (fillFrames * channelCount), 0.0f);

    for (int round = 0; round < fillRounds; ++round)
    {
        for (const auto tempo : { 1.0 / minRatio, 1.0 / maxRatio })
        {
            soundTouch->setTempo (tempo);
            soundTouch->putSamples (silence.data(), (unsigned int) fillFrames);

            while (soundTouch->receiveSamples (interleavedOutput.data(), (unsigned int) chunkFrames) > 0)
            {
            }
        }
    }
}

void SoundTouchPitchEngine::reset()
{
    if (soundTouch != nullptr)
        soundTouch->clear();

    resampler.reset();
    queue.clear();
    orderChosen = false;
}

void SoundTouchPitchEngine::setPitchSemitones (float semitones)
{
    semitones = std::clamp (semitones, -maxShiftSemitones, maxShiftSemitones);

    // The voice sets the pitch every block: only a real change reaches the library.
    if (soundTouch == nullptr || semitones == pitchSemitones)
        return;

    pitchSemitones = semitones;
    const auto ratio = std::exp2 ((double) semitones / 12.0);
    soundTouch->setTempo (1.0 / ratio);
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
    return queue.framesAvailable();
}

int SoundTouchPitchEngine::retrieve (float* const* output, int numFrames)
{
    return queue.retrieve (output, numFrames);
}
