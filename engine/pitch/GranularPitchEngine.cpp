/*
 * Shifts pitch by running input through a granular stream and queueing what comes back. All
 * working data sits in one State, which prepare rebuilds; until that has happened with at least
 * one channel there is no stream, and push, preroll and reset do nothing. The pitch ratio is only
 * stored when set and goes to the stream with each run that push feeds it.
 */
#include "GranularPitchEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "../ChannelFifo.h"
#include "granular/GranularStream.h"
#include "granular/GranularStretcher.h"

namespace
{
constexpr int reservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;
} // namespace

struct GranularPitchEngine::State
{
    double sampleRate = 44100.0;
    int channelCount = 0;
    double pitchRatio = 1.0;
    std::unique_ptr<granular::GranularStretcher> stretcher;
    std::unique_ptr<granular::Stream> stream;
    ChannelFifo queue;
    std::vector<std::vector<float>> output;
    std::vector<float*> outputPointers;
    std::vector<const float*> inputPointers;

    /** Builds the stretcher and its stream anew for the stored rate and channel count. */
    void rebuild()
    {
        // The stream was built on the stretcher, so it goes first; the order in which the two
        // members are declared gives the same order on destruction.
        stream = nullptr;
        stretcher = nullptr;

        if (channelCount <= 0)
            return;

        // A fractional rate loses its fraction here: 44100.5 becomes 44100.
        const auto rate = (int) sampleRate;
        stretcher = std::make_unique<granular::GranularStretcher> (granular::SampleRates{ rate, rate }, channelCount, 0);
        stream = std::make_unique<granular::Stream> (*stretcher, maxRunFrames, channelCount);

        queue.setNumChannels (channelCount);
        queue.reserve (reservedQueueFrames);
        output.assign ((size_t) channelCount, std::vector<float> (outputArrayFrames, 0.0f));
        outputPointers.assign ((size_t) channelCount, nullptr);
        inputPointers.assign ((size_t) channelCount, nullptr);

        // These pointers hold until the next rebuild, as nothing else resizes the output arrays.
        for (size_t c = 0; c < output.size(); ++c)
            outputPointers[c] = output[c].data();
    }
};

GranularPitchEngine::GranularPitchEngine() : state (std::make_unique<State>()) {}

GranularPitchEngine::~GranularPitchEngine() = default;

void GranularPitchEngine::prepare (double sampleRate, int numChannels)
{
    state->sampleRate = sampleRate;
    state->channelCount = numChannels;
    state->rebuild();
}

void GranularPitchEngine::reset()
{
    if (state->stream == nullptr)
        return;

    state->stream->reset();
    state->queue.clear();
}

void GranularPitchEngine::setPitchSemitones (float semitones)
{
    // Twelve semitones give a ratio of 2; the limits of 36 either way give 8 and 1/8.
    state->pitchRatio = std::exp2 (std::clamp (semitones, -maxShiftSemitones, maxShiftSemitones) / 12.0);
}

void GranularPitchEngine::push (const float* const* input, int numFrames)
{
    auto& s = *state;

    if (s.channelCount <= 0 || s.stream == nullptr)
        return;

    // A push of 10000 frames goes in as runs of 4096, 4096 and 1808.
    for (int start = 0; start < numFrames; start += maxRunFrames)
    {
        const auto run = std::min (maxRunFrames, numFrames - start);

        for (int c = 0; c < s.channelCount; ++c)
            s.inputPointers[(size_t) c] = input[c] + start;

        const auto got = s.stream->process (s.inputPointers.data(), s.outputPointers.data(), run, (double) run, s.pitchRatio);

        // Every channel gets the same count, the one the stream returned, which keeps the queue's
        // channels in step.
        for (int c = 0; c < s.channelCount; ++c)
            s.queue.append (c, s.outputPointers[(size_t) c], got);
    }
}

int GranularPitchEngine::getLatencySamples()
{
    // The answer depends on the current ratio, so the pitch has to be set before asking how much
    // to pre-roll.
    return state->stream != nullptr ? state->stream->getLatencyFrames (state->pitchRatio) : 0;
}

bool GranularPitchEngine::preroll (const float* const* input, int numFrames)
{
    if (state->stream == nullptr)
        return false;

    // What comes out while the first frames go in is the latency's silence ahead of the sound.
    push (input, numFrames);
    // This also drops anything queued before the call, so a pre-roll belongs at the start of a
    // sound.
    state->queue.clear();
    return true;
}

int GranularPitchEngine::available()
{
    return state->queue.framesAvailableInAllChannels();
}

int GranularPitchEngine::retrieve (float* const* output, int numFrames)
{
    return state->queue.retrieve (output, numFrames);
}
