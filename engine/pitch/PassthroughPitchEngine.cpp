/*
 * Copies each channel's input into a queue and hands it back unaltered, for the channel count
 * given to prepare, where a negative count becomes zero.
 */
#include "PassthroughPitchEngine.h"

namespace
{
// Room for a few blocks of queued audio, so steady-state pushes never allocate.
constexpr int reservedFrames = 4 * (int) ChannelFifo::compactThreshold;
} // namespace

void PassthroughPitchEngine::prepare (double, int numChannels)
{
    channelCount = juce::jmax (0, numChannels);
    queue.setNumChannels (channelCount);
    queue.reserve (reservedFrames);
}

void PassthroughPitchEngine::reset()
{
    queue.clear();
}

void PassthroughPitchEngine::push (const float* const* input, int numFrames)
{
    // A zero or negative count stops here and never reaches the queue.
    if (numFrames < 1)
        return;

    for (int c = 0; c < channelCount; ++c)
        queue.append (c, input[c], numFrames);
}

int PassthroughPitchEngine::available()
{
    return queue.framesAvailable();
}

int PassthroughPitchEngine::retrieve (float* const* output, int numFrames)
{
    return queue.retrieve (output, numFrames);
}
