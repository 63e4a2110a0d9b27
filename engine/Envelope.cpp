/*
 * Produces a layer's level sample by sample and derives stage times from sample positions. start
 * computes the sustain and tail lengths and enters the attack; each next call then moves along the
 * current ramp and, at its end, hands over to advanceStage, which enters the following stage.
 * Separately, fitToSample measures where a sample stops being audible and writes settings that
 * hold full level up to there. prepare should come before start, as stage lengths are counted at
 * its rate.
 */
#include "Envelope.h"

#include "EnvelopeCurves.h"
#include "KickParamInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackRate = 44100.0;

// The derived sustain and tail keep to the range of the stage times the user sets.
constexpr auto& stageTimeInfo = getKickParamInfo (LayerParamId::decayMs);
constexpr float minDerivedMs = stageTimeInfo.minimumFloat();
constexpr float maxDerivedMs = stageTimeInfo.maximumFloat();

// A fitted envelope reaches full level as fast as an attack can.
constexpr float fittedAttackMs = getKickParamInfo (LayerParamId::attackMs).minimumFloat();
constexpr double fitFrameSeconds = 0.01;
// Takes over below 3200 Hz, where 10 ms would hold fewer than 32 samples.
constexpr int minFitFrameSamples = 32;
constexpr double audibleFraction = 0.01; // -40 dB below the loudest frame
constexpr double silentPeak = 0.000001;

float clampDerived (float ms) noexcept
{
    return std::clamp (ms, minDerivedMs, maxDerivedMs);
}
} // namespace

void Envelope::prepare (double sampleRate) noexcept
{
    envelopeRate = sampleRate > 0.0 ? sampleRate : fallbackRate;
}

double Envelope::lengthInSamples (float timeMs) const noexcept
{
    // Never below one sample, so a stage of 0 ms still lasts one call of next. Fractions are kept:
    // 2 ms at 44100 Hz is 88.2, and the stage ends on its 89th call.
    return std::max (1.0, (double) timeMs / 1000.0 * envelopeRate);
}

void Envelope::enterStage (int newStage, float fromLevel, float toLevel, float timeMs) noexcept
{
    stage = newStage;
    startLevel = fromLevel;
    targetLevel = toLevel;
    counter = 0.0;
    stageLength = lengthInSamples (timeMs);
}

// Sustain and tail fill the gaps between the markers. With attack 5, sample start 10 and decay
// 100, the decay ends at 115; a sustain end of 215 gives a sustain of 100. With release 50 and an
// effective end of 365, the tail is 100 too. Markers that lie too early give a negative gap, which
// the clamp raises to the minimum.
void Envelope::start (float sustainEnd, float effectiveEnd, float sampleStartMs) noexcept
{
    const auto decayEnd = std::max (params.attackMs.get(), 0.0f) + sampleStartMs + std::max (params.decayMs.get(), 0.0f);
    params.sustainMs = clampDerived (sustainEnd - decayEnd);
    params.tailMs = clampDerived (effectiveEnd - (sustainEnd + std::max (params.releaseMs.get(), 0.0f)));
    // Beginning at the current level avoids a jump when a note restarts a sounding envelope.
    enterStage (attack, level, params.attackLevel, params.attackMs);
}

void Envelope::releaseFade (float fadeMs) noexcept
{
    // An idle envelope stays idle; entering the fade would make it count as sounding again.
    if (stage != idle)
        enterStage (fade, level, 0.0f, fadeMs);
}

void Envelope::reset() noexcept
{
    stage = idle;
    level = 0.0f;
    counter = 0.0;
}

// Puts the level exactly on the finished stage's end level, as set now, and starts the next ramp
// from there, so successive stages join without a gap.
void Envelope::advanceStage() noexcept
{
    switch (stage)
    {
        case attack:
            level = params.attackLevel;
            enterStage (decay, level, params.decayLevel, params.decayMs);
            break;
        case decay:
            level = params.decayLevel;
            enterStage (sustain, level, params.sustainLevel, params.sustainMs);
            break;
        case sustain:
            level = params.sustainLevel;
            enterStage (release, level, params.releaseLevel, params.releaseMs);
            break;
        case release:
            level = params.releaseLevel;
            enterStage (tail, level, 0.0f, params.tailMs);
            break;
        case tail:
        case fade:
            level = 0.0f;
            stage = idle;
            counter = 0.0;
            break;
        default: break;
    }
}

float Envelope::next() noexcept
{
    if (stage == idle)
        return level;

    // The counter is read before it advances, so a stage's first sample is its start level. A
    // straight ramp from 0 to 1 over 4 samples gives 0, 0.25, 0.5 and then 1, since advanceStage
    // replaces the last 0.75.
    const auto t = stageLength > 0.0 ? (float) std::clamp (counter / stageLength, 0.0, 1.0) : 1.0f;
    float curve = t;

    switch (stage)
    {
        case attack: curve = stageCurve (t, params.attackShape, params.attackBias); break;
        case decay: curve = stageCurve (t, params.decayShape, params.decayBias); break;
        case sustain: curve = stageCurve (t, params.sustainShape, params.sustainBias); break;
        case release: curve = stageCurve (t, params.releaseShape, params.releaseBias); break;
        case tail: curve = stageCurve (t, params.tailShape, params.tailBias); break;
        default: break; // the fade is a straight line
    }

    level = startLevel + (targetLevel - startLevel) * curve;
    counter += 1.0;

    if (counter >= stageLength)
        advanceStage();

    return level;
}

double Envelope::audibleEndMs (const juce::AudioBuffer<float>& sample, double fileRate)
{
    const auto numSamples = sample.getNumSamples();
    const auto numChannels = sample.getNumChannels();

    if (numSamples < 1 || numChannels < 1 || fileRate <= 0.0)
        return 0.0;

    const auto hop = std::max (minFitFrameSamples, (int) (fileRate * fitFrameSeconds));
    // Rounded up so that a partial last frame counts: 1000 samples at a hop of 441 make 3 frames,
    // the last with 118 samples.
    const auto numFrames = std::max (1, (numSamples + hop - 1) / hop);
    std::vector<double> frameRms ((size_t) numFrames, 0.0);

    for (int f = 0; f < numFrames; ++f)
    {
        const auto begin = f * hop;
        const auto count = std::min (hop, numSamples - begin);
        double sumOfSquares = 0.0;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* data = sample.getReadPointer (c, begin);
            for (int i = 0; i < count; ++i)
                sumOfSquares += (double) data[i] * data[i];
        }

        // One RMS over all channels together, divided by the samples really read, so a short last
        // frame isn't underrated.
        frameRms[(size_t) f] = std::sqrt (sumOfSquares / (double) (count * numChannels));
    }

    const auto peak = *std::max_element (frameRms.begin(), frameRms.end());

    // Near silence has no meaningful loudest frame, so the whole length counts as audible.
    if (peak < silentPeak)
        return numSamples / fileRate * 1000.0;

    int lastAudible = 0;
    for (int f = numFrames; --f >= 0;)
    {
        if (frameRms[(size_t) f] >= audibleFraction * peak)
        {
            lastAudible = f;
            break;
        }
    }

    // The end of the last audible frame, cut to the sample's length because that frame may be
    // partial.
    return std::min ((lastAudible + 1) * hop, numSamples) / fileRate * 1000.0;
}

float Envelope::fitToSample (EnvelopeParams& params, const juce::AudioBuffer<float>& sample, double fileRate, float sampleStartMs)
{
    params.attackLevel = 1.0f;
    params.attackMs = fittedAttackMs;

    const auto audibleEnd = (float) audibleEndMs (sample, fileRate);
    const auto lengthMs = fileRate > 0.0 ? (double) sample.getNumSamples() / fileRate * 1000.0 : 0.0;
    const auto onset = sampleStartMs + params.attackMs.get();
    // Keeps the end at least one guard beyond the onset, so that the span divided below is
    // positive even for a very short sound.
    const auto end = std::max (audibleEnd, onset + sustainGuardMs (lengthMs));

    // Decay, sustain and release each get a third: from an onset of 0.1 to an end of 300.1 the
    // decay is 100, the marker 200.1 and the release 100, unless the parameter ranges clamp them.
    // All levels are 1, so the shapes of these stages have no effect.
    params.decayMs = getKickParamInfo (LayerParamId::decayMs).clamp ((end - onset) / 3.0f);
    params.decayLevel = 1.0f;

    const auto sustainMarkerMs = onset + 2.0f * (end - onset) / 3.0f;
    params.sustainLevel = 1.0f;

    params.releaseMs = getKickParamInfo (LayerParamId::releaseMs).clamp (end - sustainMarkerMs);
    params.releaseLevel = 1.0f;

    return sustainMarkerMs;
}
