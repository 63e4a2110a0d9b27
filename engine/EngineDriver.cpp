/*
 * Pulls a voice's sound through its active pitch engine on demand. fetch has feed make sure a
 * frame is waiting; feed runs a pending pre-roll, then pushes source chunks until the engine has
 * output. The voice's peak guard notes the input before the engine gets it and is applied to the
 * output. prepare comes first: until then the pre-roll capacity is 0 and the pre-roll is skipped.
 */
#include "EngineDriver.h"

#include <algorithm>

int EngineDriver::flushFrames (double sampleRate) noexcept
{
    return flushBaseFrames + (int) (flushSeconds * sampleRate);
}

void EngineDriver::prepare (double sampleRate)
{
    rate = sampleRate;
    prerollCapacity = (size_t) flushBaseFrames + (size_t) (prerollSeconds * sampleRate);
    prerollLeft.reserve (prerollCapacity);
    prerollRight.reserve (prerollCapacity);
}

void EngineDriver::preroll (LayerVoice& voice, const SourceReader& source, IPitchEngine& engine) noexcept
{
    voice.prerollPending = false;
    voice.peakGuard.reset (rate);
    // Capped at the reserved capacity, so the resizes below never allocate; at 48000 Hz that is
    // 256 + 24000 = 24256 frames.
    const auto latency = std::min ((size_t) std::max (0, engine.getLatencySamples()), prerollCapacity);

    if (latency == 0)
        return;

    prerollLeft.resize (latency);
    prerollRight.resize (latency);
    source.read (voice, prerollLeft.data(), prerollRight.data(), (int) latency);
    voice.peakGuard.noteInput (prerollLeft.data(), prerollRight.data(), (int) latency);
    const float* const channels[] = { prerollLeft.data(), prerollRight.data() };
    engine.preroll (channels, (int) latency);
}

void EngineDriver::feed (LayerVoice& voice, const SourceReader& source, int numFrames) noexcept
{
    auto* engine = voice.engines.active();

    if (engine == nullptr)
        return;

    if (voice.prerollPending)
        preroll (voice, source, *engine);

    if (engine->available() >= numFrames)
        return;

    // Bounds the loop should the engine take input without giving output: for one wanted frame, 0
    // + 32 chunks.
    const auto maxChunks = numFrames / chunkFrames + 32;
    float left[chunkFrames], right[chunkFrames];
    const float* const chunk[] = { left, right };

    for (int i = 0; i < maxChunks && (!voice.sourceEnded || voice.flushRemaining > 0); ++i)
    {
        source.read (voice, left, right, chunkFrames);
        voice.peakGuard.noteInput (left, right, chunkFrames);
        engine->push (chunk, chunkFrames);

        if (engine->available() >= numFrames)
            break;
    }
}

int EngineDriver::fetch (LayerVoice& voice, const SourceReader& source, float* const* output, int maxFrames) noexcept
{
    auto* engine = voice.engines.active();

    if (engine == nullptr)
        return 0;

    // One frame is enough to go on, so the result can be shorter than maxFrames before the sound
    // has ended.
    feed (voice, source, 1);
    const auto got = engine->retrieve (output, std::min (maxFrames, engine->available()));
    voice.peakGuard.apply (output, got);
    return got;
}
