#include "Layer.h"

#include "EnvelopeCurves.h"
#include "KickParamInfo.h"
#include "RootDetector.h"
#include "SampleFileReader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackRate = 44100.0;
constexpr float silenceDb = -100.0f;
constexpr float pogoThreshold = 0.000001f;

const char* const layerNames[] = { "Transient", "Punch", "Top Kick", "Crunch/Bass", "Sub" };

float interpolate (const float* data, int length, double position) noexcept
{
    const auto k = (int) position;

    if (k < 0 || k > length - 2)
        return 0.0f;

    const auto fraction = (float) (position - k);
    return data[k] + (data[k + 1] - data[k]) * fraction;
}
} // namespace

juce::String Layer::nameForIndex (int index)
{
    return juce::isPositiveAndBelow (index, numLayers) ? juce::String (layerNames[index]) : juce::String();
}

Layer::Layer (int index) : name (nameForIndex (index))
{
    params.keyTrack = layerParamDefault (LayerParamId::keyTrack, index) != 0.0;
}

double Layer::playbackRate() const noexcept
{
    return hostRate > 0.0 ? hostRate : fallbackRate;
}

void Layer::prepare (double sampleRate, int blockSize)
{
    hostRate = sampleRate;
    envelope.prepare (sampleRate);

    voiceA.engines.prepare (playbackRate(), 2);
    voiceB.engines.prepare (playbackRate(), 2);

    prepareScratch (std::max (1, blockSize));
    chain.prepare (sampleRate, std::max (1, blockSize));

    prerollCapacity = (size_t) flushBaseFrames + (size_t) (prerollSeconds * playbackRate());
    prerollLeft.reserve (prerollCapacity);
    prerollRight.reserve (prerollCapacity);
}

void Layer::prepareScratch (int numFrames)
{
    work.setSize (2, numFrames, false, false, true);
    retrieved.setSize (2, numFrames, false, false, true);
}

bool Layer::loadSample (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    auto sample = SampleFileReader::read (file, formatManager);

    if (sample == nullptr)
        return false;

    params.sampleStartMs = 0.0f;
    params.sampleEndMs = -1.0f;

    if (auto root = detectRootNote (sample->audio, sample->fileRate))
    {
        params.rootNote = *root;
        params.rootDetected = true;
    }

    params.sustainMarkerMs = Envelope::fitToSample (params.envelope, sample->audio, sample->fileRate, params.sampleStartMs);

    samples.publish (std::move (sample));
    missingSample.clear();
    return true;
}

void Layer::copySampleFrom (const Layer& other)
{
    samples.publish (std::make_unique<LayerSample> (other.getSample()));
    missingSample = other.missingSample;
}

void Layer::clearSample()
{
    // An empty sample also stops the voices when the audio thread takes it up.
    samples.publish (std::make_unique<LayerSample>());
    params.sampleStartMs = 0.0f;
    params.sampleEndMs = -1.0f;
    params.sustainMarkerMs = -1.0f;
    missingSample.clear();
}

void Layer::beginBlock() noexcept
{
    if (samples.acceptPending() && samples.current().isEmpty())
        stopVoices();
}

bool Layer::isSounding() const noexcept
{
    return voiceA.active || voiceB.active;
}

void Layer::stopVoices() noexcept
{
    voiceA.stop();
    voiceB.stop();
}

float Layer::effectiveEndMs (const LayerSample& sample) const noexcept
{
    const float endMarker = params.sampleEndMs;

    if (endMarker >= 0.0f)
        return endMarker;

    return (float) sample.lengthMs();
}

float Layer::effectiveEndMs() const noexcept
{
    return effectiveEndMs (samples.latest());
}

float Layer::sustainEndMs() const noexcept
{
    return ::sustainEndMs (params.envelope, params.sampleStartMs, params.sustainMarkerMs, samples.latest().lengthMs());
}

float Layer::totalPitch (const LayerVoice& voice) const noexcept
{
    return params.fine / 100.0f + params.pitch + voice.keyTrackSemitones + masterPitch;
}

void Layer::trigger (int note, bool anySolo) noexcept
{
    const auto& sample = samples.current();

    if ((anySolo && !params.solo) || sample.isEmpty())
        return;

    if (voiceA.active && !envelope.isIdle())
    {
        std::swap (voiceA, voiceB);
        voiceB.active = true;
        voiceB.fadeStartLevel = envelope.getLevel();
        voiceB.fadeLength = std::max (1, (int) (fadeMs / 1000.0 * playbackRate()));
        voiceB.fadePosition = 0;
    }

    voiceA.active = true;

    const float startMs = params.sampleStartMs;
    auto start = startMs / 1000.0 * sample.fileRate;
    start = start < 0.0 ? 0.0 : std::min (start, (double) std::max (0, sample.length() - 2));
    voiceA.position = start;
    voiceA.sourceEnded = false;
    voiceA.startPosition = start;
    voiceA.progress = 0.0;

    voiceA.keyTrackSemitones = params.keyTrack ? (float) (note - params.rootNote) : 0.0f;
    voiceA.engines.startNote (params.pitchEngine, totalPitch (voiceA));
    voiceA.prerollPending = true;
    voiceA.flushRemaining = flushBaseFrames + (int) (flushSeconds * playbackRate());
    voiceA.delayRemaining = (int) std::lround (params.delayMs / 1000.0 * playbackRate());

    const auto sustainEnd = ::sustainEndMs (params.envelope, startMs, params.sustainMarkerMs, sample.lengthMs());
    envelope.start (sustainEnd, effectiveEndMs (sample), startMs);

    triggerFlag = true;
}

void Layer::release() noexcept
{
    envelope.releaseFade (fadeMs);
}

void Layer::resetVoices() noexcept
{
    for (auto* voice : { &voiceA, &voiceB })
    {
        voice->stop();
        voice->engines.resetAll();
    }

    envelope.reset();
}

void Layer::readSource (LayerVoice& voice, float* left, float* right, int count) noexcept
{
    const auto& sample = samples.current();
    const auto fileRate = sample.fileRate;
    const auto end = effectiveEndMs (sample) / 1000.0 * fileRate;
    const auto span = end - voice.startPosition;
    const auto step = fileRate / playbackRate();
    const auto warp = std::abs (pogo) > pogoThreshold && span > 1.0;
    const auto power = warp ? std::pow (4.0, (double) -pogo) : 1.0;

    if (voice.sourceEnded)
    {
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);

        if (voice.flushRemaining > 0)
            voice.flushRemaining -= count;

        return;
    }

    const auto length = sample.length();
    const auto numChannels = sample.audio.getNumChannels();
    const float* leftData = numChannels > 0 ? sample.audio.getReadPointer (0) : nullptr;
    const float* rightData = numChannels > 1 ? sample.audio.getReadPointer (1) : nullptr;
    double position = voice.position;

    for (int i = 0; i < count; ++i)
    {
        if (position >= end - 1.0 || position >= length - 1)
        {
            voice.sourceEnded = true;
            std::fill (left + i, left + count, 0.0f);
            std::fill (right + i, right + count, 0.0f);
            break;
        }

        left[i] = leftData != nullptr ? interpolate (leftData, length, position) : 0.0f;
        right[i] = rightData != nullptr ? interpolate (rightData, length, position) : left[i];

        voice.progress += step;
        position =
            warp ? voice.startPosition + span * std::pow (std::clamp (voice.progress / span, 0.0, 1.0), power) : position + step;
    }

    voice.position = position;
}

void Layer::feedEngine (LayerVoice& voice, int numFrames) noexcept
{
    auto* engine = voice.engines.active();

    if (engine == nullptr)
        return;

    if (voice.prerollPending)
    {
        voice.prerollPending = false;
        const auto latency = std::min ((size_t) std::max (0, engine->getLatencySamples()), prerollCapacity);

        if (latency > 0)
        {
            prerollLeft.resize (latency);
            prerollRight.resize (latency);
            readSource (voice, prerollLeft.data(), prerollRight.data(), (int) latency);
            const float* const channels[] = { prerollLeft.data(), prerollRight.data() };
            engine->preroll (channels, (int) latency);
        }
    }

    if (engine->available() >= numFrames)
        return;

    const auto maxChunks = numFrames / chunkFrames + 32;
    float left[chunkFrames], right[chunkFrames];
    const float* const chunk[] = { left, right };

    for (int i = 0; i < maxChunks && (!voice.sourceEnded || voice.flushRemaining > 0); ++i)
    {
        readSource (voice, left, right, chunkFrames);
        engine->push (chunk, chunkFrames);

        if (engine->available() >= numFrames)
            break;
    }
}

int Layer::fetchFromEngine (LayerVoice& voice, float* const* output, int maxFrames) noexcept
{
    auto* engine = voice.engines.active();

    if (engine == nullptr)
        return 0;

    // The engine is fed only when the voice needs its next frame, never ahead for the rest of the
    // block: a library whose reset keeps traces of how much it was fed then sounds the same at
    // every block size.
    feedEngine (voice, 1);
    return engine->retrieve (output, std::min (maxFrames, engine->available()));
}

void Layer::renderVoice (LayerVoice& voice, bool fading, int n, const float* duckGains) noexcept
{
    auto* engine = voice.engines.active();

    if (engine != nullptr)
        engine->setPitchSemitones (totalPitch (voice));

    const float gainDb = params.gainDb;
    const float pan = params.pan;
    const auto gain = gainDb > silenceDb ? juce::Decibels::decibelsToGain (gainDb, silenceDb) : 0.0f;
    const auto sign = params.phase ? -1.0f : 1.0f;
    const auto gainL = gain * (pan > 0.0f ? 1.0f - pan : 1.0f) * sign;
    const auto gainR = gain * (pan < 0.0f ? 1.0f + pan : 1.0f) * sign;

    auto* const* engineOut = retrieved.getArrayOfWritePointers();
    int got = 0;
    auto* outL = work.getWritePointer (0);
    auto* outR = work.getWritePointer (1);

    for (int i = 0, j = 0; i < n; ++i)
    {
        if (voice.delayRemaining > 0)
        {
            --voice.delayRemaining;
            continue;
        }

        const auto finished = fading ? voice.fadePosition >= voice.fadeLength : envelope.isIdle();

        if (!finished && j >= got)
        {
            got = fetchFromEngine (voice, engineOut, n - i);
            j = 0;
        }

        if (finished || j >= got)
        {
            voice.active = false;
            break;
        }

        const auto l = engineOut[0][j];
        const auto r = engineOut[1][j];
        ++j;

        float level;
        if (fading)
            level = (1.0f - (float) voice.fadePosition++ / (float) voice.fadeLength) * voice.fadeStartLevel;
        else
            level = envelope.next();

        if (duckGains != nullptr)
            level *= duckGains[i];

        outL[i] += level * l * gainL;
        outR[i] += level * r * gainR;
    }
}

void Layer::render (juce::AudioBuffer<float>& output, int start, int n, const float* duckGains) noexcept
{
    if ((!voiceA.active && !voiceB.active) || params.mute || samples.current().isEmpty() || n < 1)
        return;

    if (work.getNumSamples() < n)
        prepareScratch (n);

    work.clear (0, n);

    if (voiceA.active)
        renderVoice (voiceA, false, n, duckGains);

    if (voiceB.active)
        renderVoice (voiceB, true, n, duckGains);

    chain.process (work.getArrayOfWritePointers(), 2, n);

    for (int c = 0; c < std::min (2, output.getNumChannels()); ++c)
        output.addFrom (c, start, work, c, 0, n);
}
