/*
 * Shifts pitch with SoundTouch, which works on interleaved frames, while callers and the queue
 * keep channels apart. push() interleaves its input, hands it over, then receives all that is
 * ready and splits it by channel into the queue, from which retrieve() serves the caller.
 * prepare() has to come first, as push() and setPitchSemitones() do nothing without a SoundTouch
 * object.
 */
#include "SoundTouchPitchEngine.h"

#include <SoundTouch.h>

namespace
{
constexpr int reservedInputFrames = 4096;
constexpr int reservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;
} // namespace

SoundTouchPitchEngine::SoundTouchPitchEngine() = default;
SoundTouchPitchEngine::~SoundTouchPitchEngine() = default;

void SoundTouchPitchEngine::prepare (double sampleRate, int numChannels)
{
    channelCount = numChannels;
    // Matches the shift of 0 set on the library below, so that the comparison in
    // setPitchSemitones() starts out right.
    pitchSemitones = 0.0f;

    if (soundTouch == nullptr)
        soundTouch = std::make_unique<soundtouch::SoundTouch>();

    soundTouch->setSampleRate ((unsigned int) sampleRate);
    soundTouch->setChannels ((unsigned int) numChannels); // throws for a count outside 1..16
    soundTouch->setTempo (1.0);
    soundTouch->setRate (1.0);
    soundTouch->setPitchSemiTones (0.0);
    // The object is reused by a later prepare(), so audio left from before has to go.
    soundTouch->clear();

    queue.setNumChannels (channelCount);
    queue.reserve (reservedQueueFrames);
    // Pushes of up to 4096 frames then resize without allocating; in stereo that is 8192 values.
    interleavedInput.reserve ((size_t) (reservedInputFrames * channelCount));
    interleavedOutput.assign ((size_t) (receiveFrames * channelCount), 0.0f);
    deinterleaved.assign ((size_t) receiveFrames, 0.0f);
}

void SoundTouchPitchEngine::reset()
{
    // Drops the audio but keeps the settings, so pitchSemitones still holds.
    if (soundTouch != nullptr)
        soundTouch->clear();

    queue.clear();
}

void SoundTouchPitchEngine::setPitchSemitones (float semitones)
{
    // The voice sets the pitch every block: only a real change reaches the library.
    if (soundTouch == nullptr || semitones == pitchSemitones)
        return;

    pitchSemitones = semitones;
    soundTouch->setPitchSemiTones ((double) semitones);
}

void SoundTouchPitchEngine::push (const float* const* input, int numFrames)
{
    if (soundTouch == nullptr || numFrames < 1 || channelCount < 1)
        return;

    // Frame i of channel c goes to i * channelCount + c: in stereo, frame 3 of the right channel
    // lands at index 7.
    interleavedInput.resize ((size_t) (numFrames * channelCount));
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < numFrames; ++i)
            interleavedInput[(size_t) (i * channelCount + c)] = input[c][i];

    soundTouch->putSamples (interleavedInput.data(), (unsigned int) numFrames);

    // One call returns at most receiveFrames, so it is repeated until nothing is left; otherwise
    // the rest would wait for the next push.
    for (;;)
    {
        const auto got = (int) soundTouch->receiveSamples (interleavedOutput.data(), receiveFrames);

        if (got <= 0)
            return;

        for (int c = 0; c < channelCount; ++c)
        {
            for (int i = 0; i < got; ++i)
                deinterleaved[(size_t) i] = interleavedOutput[(size_t) (i * channelCount + c)];

            queue.append (c, deinterleaved.data(), got);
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
