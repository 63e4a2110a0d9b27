#include "MasterSection.h"

#include <cmath>

#include <rubberband/RubberBandStretcher.h>

#include "../effects/FxChain.h"
#include "KickParamInfo.h"

namespace
{
constexpr RubberBand::RubberBandStretcher::Options stretchOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime
                                                                    | RubberBand::RubberBandStretcher::OptionEngineFiner
                                                                    | RubberBand::RubberBandStretcher::OptionChannelsTogether;
static_assert (stretchOptions == 0x30000001);

/** A master knob a MIDI controller sets: value = v x scale + offset for v = controller / 127. */
struct ControllerMapping
{
    int controller;
    RelaxedAtomic<float> MasterParams::*knob;
    float scale, offset;
};

/** A controller that sweeps a knob over its whole range, from its minimum at 0 to its maximum at 127. */
constexpr ControllerMapping sweep (int controller, RelaxedAtomic<float> MasterParams::*knob, MasterParamId param)
{
    const auto& info = getKickParamInfo (param);
    return { controller, knob, (float) (info.maximum - info.minimum), info.minimumFloat() };
}

const ControllerMapping controllerMappings[] = {
    sweep (7, &MasterParams::volumeDb, MasterParamId::volumeDb),
    sweep (20, &MasterParams::pitchSemi, MasterParamId::pitchSemi),
    sweep (21, &MasterParams::fineCents, MasterParamId::fineCents),
    sweep (10, &MasterParams::pan, MasterParamId::pan),
    sweep (22, &MasterParams::pogoAmount, MasterParamId::pogoAmount),
    sweep (23, &MasterParams::stretchRatio, MasterParamId::stretchRatio),
    sweep (24, &MasterParams::stretchSplitMs, MasterParamId::stretchSplitMs),
};

bool isSilent (const float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (std::abs (samples[i]) > MasterSection::silentSampleLevel)
            return false;

    return true;
}
} // namespace

MasterSection::MasterSection (MasterParams& knobsToUse, FxChain& masterChain) : knobs (knobsToUse), chain (masterChain) {}

MasterSection::~MasterSection() = default;

void MasterSection::prepareStretch (double sampleRate, int blockSize)
{
    stretchRate = sampleRate;
    const auto maxProcess = std::max (minStretchBlock, blockSize);

    stretcher = std::make_unique<RubberBand::RubberBandStretcher> ((size_t) sampleRate, 2, stretchOptions, 1.0, 1.0);
    stretcher->setMaxProcessSize ((size_t) maxProcess);

    stretchQueue.setNumChannels (2);
    stretchQueue.reserve (4 * queuedSilenceLimitFrames);

    // The stretcher can hand out several blocks' worth at once when the ratio is high.
    for (auto& array : stretchIn)
        array.assign ((size_t) maxProcess, 0.0f);
    for (auto& array : stretchOut)
        array.reserve ((size_t) (8 * maxProcess + maxStartPadChunk));

    startPad.assign ((size_t) maxStartPadChunk, 0.0f);

    stretchStarted = false;
    stretchSkipRemaining = 0;
    crossfadeCount = 0.0;
    samplesSinceNoteOn = 0.0;
}

void MasterSection::handleController (const juce::MidiMessage& message) noexcept
{
    if (!message.isController())
        return;

    const auto v = juce::jlimit (0.0f, 1.0f, (float) message.getControllerValue() / 127.0f);

    for (const auto& mapping : controllerMappings)
        if (mapping.controller == message.getControllerNumber())
            knobs.*mapping.knob = v * mapping.scale + mapping.offset;
}

void MasterSection::handleControllers (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
        handleController (metadata.getMessage());
}

void MasterSection::startNote (int velocity) noexcept
{
    velocityGain = juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f);
    restartStretch();
}

void MasterSection::restartStretch() noexcept
{
    samplesSinceNoteOn = 0.0;

    if (stretcher != nullptr)
        stretcher->reset();

    stretchQueue.clear();
    stretchStarted = false;
    stretchSkipRemaining = 0;
    crossfadeCount = 0.0;
}

void MasterSection::processMaster (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels >= 1 && numSamples >= 1)
    {
        auto* left = buffer.getWritePointer (0, start);
        auto* right = numChannels > 1 ? buffer.getWritePointer (1, start) : left;
        const auto channels = std::min (numChannels, 2);

        if (stretcher != nullptr && std::abs (knobs.stretchRatio - 1.0f) >= stretchOffTolerance)
            stretch (left, right, channels, numSamples);

        float* pair[] = { left, right };
        chain.process (pair, channels, numSamples);

        const float pan = knobs.pan;
        if (std::abs (pan) > panOffTolerance)
        {
            juce::FloatVectorOperations::multiply (left, pan > 0.0f ? 1.0f - pan : 1.0f, numSamples);

            if (numChannels > 1)
                juce::FloatVectorOperations::multiply (right, pan < 0.0f ? 1.0f + pan : 1.0f, numSamples);
        }
    }

    samplesSinceNoteOn += numSamples;
}

void MasterSection::stretch (float* left, float* right, int numChannels, int numSamples) noexcept
{
    stretcher->setTimeRatio ((double) knobs.stretchRatio);

    const auto split = std::max (0.0, knobs.stretchSplitMs / 1000.0 * stretchRate);

    for (auto& array : stretchIn)
        if ((int) array.size() < numSamples)
            array.resize ((size_t) numSamples, 0.0f);

    const auto dry = split > samplesSinceNoteOn ? (int) std::min ((double) numSamples, split - samplesSinceNoteOn) : 0;
    const auto wet = numSamples - dry;

    if (wet > 0)
    {
        if (!stretchStarted)
            primeStretcher();

        std::copy (left + dry, left + numSamples, stretchIn[0].begin());
        std::copy ((numChannels == 2 ? right : left) + dry, (numChannels == 2 ? right : left) + numSamples, stretchIn[1].begin());

        const float* input[] = { stretchIn[0].data(), stretchIn[1].data() };
        stretcher->process (input, (size_t) wet, false);
        drainStretcher();
    }

    crossfadeStretched (left, right, numChannels, dry, numSamples);
}

void MasterSection::primeStretcher() noexcept
{
    stretchStarted = true;
    stretchSkipRemaining = (int) stretcher->getStartDelay();

    // The silence the stretcher asks for before its first input lines its output up with the split.
    const float* pad[] = { startPad.data(), startPad.data() };

    for (auto remaining = (int) stretcher->getPreferredStartPad(); remaining > 0;)
    {
        const auto chunk = std::min (remaining, maxStartPadChunk);
        stretcher->process (pad, (size_t) chunk, false);
        remaining -= chunk;
    }
}

void MasterSection::drainStretcher() noexcept
{
    for (auto ready = stretcher->available(); ready > 0; ready = stretcher->available())
    {
        for (auto& array : stretchOut)
            array.assign ((size_t) ready, 0.0f);

        float* output[] = { stretchOut[0].data(), stretchOut[1].data() };
        const auto got = (int) stretcher->retrieve (output, (size_t) ready);

        if (got == 0)
            return;

        const auto skip = stretchSkipRemaining > 0 ? std::min (got, stretchSkipRemaining) : 0;
        stretchSkipRemaining -= skip;

        const auto count = got - skip;
        const auto silent = isSilent (output[0] + skip, count) && isSilent (output[1] + skip, count);

        // Silence after a long backlog is never heard before the next note clears the queue.
        if (silent && stretchQueue.framesAvailableInAllChannels() >= queuedSilenceLimitFrames)
            continue;

        stretchQueue.append (0, output[0] + skip, count);
        stretchQueue.append (1, output[1] + skip, count);
    }
}

void MasterSection::crossfadeStretched (float* left, float* right, int numChannels, int from, int to) noexcept
{
    const auto fadeLength = std::max (1.0, crossfadeSeconds * stretchRate);

    for (int i = from; i < to; ++i)
    {
        float frame[2] = { 0.0f, 0.0f };

        if (stretchQueue.framesAvailableInAllChannels() >= 1)
        {
            float* out[] = { frame, frame + 1 };
            stretchQueue.retrieve (out, 1);
        }

        const auto x = (float) std::min (1.0, crossfadeCount / fadeLength);
        crossfadeCount += 1.0;
        const auto dryGain = std::cos (x * juce::MathConstants<float>::halfPi);
        const auto wetGain = std::sin (x * juce::MathConstants<float>::halfPi);

        left[i] = left[i] * dryGain + frame[0] * wetGain;

        if (numChannels > 1)
            right[i] = right[i] * dryGain + frame[1] * wetGain;
    }
}

void MasterSection::applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) const noexcept
{
    const float volumeDb = knobs.volumeDb;
    const auto gain = volumeDb > silenceDb ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f;
    buffer.applyGain (start, numSamples, gain * velocityGain);
}

void MasterSection::updateMeter (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto left = numChannels > 0 && numSamples > 0 ? buffer.getMagnitude (0, 0, numSamples) : 0.0f;

    meterLeft = left;
    meterRight = numChannels > 1 && numSamples > 0 ? buffer.getMagnitude (1, 0, numSamples) : left;
}
