/*
 * Shifts pitch with a spectral stretcher that gets as many output frames as input frames, so
 * length stays the same. Each push runs the stretcher at once and appends its output to a queue,
 * which retrieve then empties at the caller's pace. Until prepare has made the stretcher, push
 * drops its input and preroll returns false.
 */
#include "SpectralPitchEngine.h"

#include "spectral/SpectralStretcher.h"

#include <algorithm>

namespace
{
constexpr int reservedFrames = 4096;
constexpr int reservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;
} // namespace

SpectralPitchEngine::SpectralPitchEngine() = default;
SpectralPitchEngine::~SpectralPitchEngine() = default;

void SpectralPitchEngine::prepare (double sampleRate, int numChannels)
{
    // A negative count would become a huge size in the casts below.
    channelCount = std::max (0, numChannels);

    if (stretch == nullptr)
        stretch = std::make_unique<spectral::SpectralStretcher>();

    stretch->presetDefault (channelCount, (float) sampleRate);
    // A pitch set before prepare was only stored, so it reaches the stretcher here.
    stretch->setTransposeSemitones (transposeSemitones, 0.0f);

    queue.setNumChannels (channelCount);
    queue.reserve (reservedQueueFrames);
    work.assign ((size_t) channelCount, std::vector<float> (reservedFrames));
    workPointers.assign ((size_t) channelCount, nullptr);
    inputPointers.assign ((size_t) channelCount, nullptr);

    // These point into the buffers just assigned, so they must be refreshed whenever work is.
    for (size_t c = 0; c < work.size(); ++c)
        workPointers[c] = work[c].data();
}

void SpectralPitchEngine::reset()
{
    if (stretch != nullptr)
        stretch->reset();

    queue.clear();
}

void SpectralPitchEngine::setPitchSemitones (float semitones)
{
    transposeSemitones = std::clamp (semitones, -maxShiftSemitones, maxShiftSemitones);
    semitones = transposeSemitones;

    if (stretch != nullptr)
        stretch->setTransposeSemitones (semitones, 0.0f);
}

void SpectralPitchEngine::push (const float* const* input, int numFrames)
{
    if (stretch == nullptr)
        return;

    // Runs no longer than the work arrays made in prepare.
    for (int start = 0; start < numFrames; start += reservedFrames)
    {
        // 10000 frames run as 4096, 4096 and 1808.
        const auto frames = std::min (reservedFrames, numFrames - start);

        for (size_t c = 0; c < inputPointers.size(); ++c)
            inputPointers[c] = input[c] + start;

        stretch->process (inputPointers.data(), frames, workPointers.data(), frames);

        for (int c = 0; c < channelCount; ++c)
            queue.append (c, work[(size_t) c].data(), frames);
    }
}

int SpectralPitchEngine::available()
{
    return queue.framesAvailable();
}

int SpectralPitchEngine::retrieve (float* const* output, int numFrames)
{
    return queue.retrieve (output, numFrames);
}

int SpectralPitchEngine::getLatencySamples()
{
    return stretch != nullptr ? stretch->inputLatency() + stretch->outputLatency() : 0;
}

bool SpectralPitchEngine::preroll (const float* const* input, int numFrames)
{
    if (stretch == nullptr)
        return false;

    // Nothing is queued here: the input only moves the stretcher's position, and output starts
    // with the next push.
    stretch->outputSeek (input, numFrames);
    return true;
}
