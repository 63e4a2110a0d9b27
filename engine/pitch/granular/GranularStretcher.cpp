#include "GranularStretcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_dsp/juce_dsp.h>

namespace granular
{
namespace
{
// About 1024 frames at 44.1 kHz: two periods of a 100 Hz tone, short enough to follow a kick's sweep.
constexpr double grainSeconds = 0.0232;
// Grain lengths are multiples of this so that every allowed hop divides the grain exactly.
constexpr int grainGranularityFrames = 16;
constexpr int defaultOverlap = 4;
constexpr int minLog2HopAdjust = -2;
constexpr int maxLog2HopAdjust = 1;

// How far the search reaches ahead of a grain's ideal position, which the latency must cover.
constexpr double searchSeconds = 0.016;
// Behind that position it reaches further, into input that has all arrived: the window then spans
// a period of 20 Hz, so a matching phase exists for the lowest tail a kick has, at no more latency.
constexpr double searchBehindSeconds = 0.034;
// The coarse search tries every 4th offset and compares every 8th frame: enough to land on the
// slope of a tone's peak below a few kHz, from where the full-resolution climb finds its top.
constexpr int coarseOffsetStrideFrames = 4;
constexpr int coarseSampleStride = 8;
// Loss of coarse score at the edge of the search window: among near-equal matches the one nearest
// the ideal position wins, which keeps transients from wandering.
constexpr float nominalPreference = 0.1f;
// A frame above this level after at least minQuietSeconds below it is a sharp onset (about -70 dBFS).
constexpr float onsetFloorLevel = 3.0e-4f;
constexpr double minQuietSeconds = 0.005;
// A frame 20 dB above the loudest of the last few milliseconds is an onset too, out of a noise
// floor or a soft lead-in; the frames before it are looked at in chunks of a millisecond.
constexpr float onsetRise = 10.0f;
constexpr double levelChunkSeconds = 0.001;
// The hit is looked for this long after an onset: long enough for a fade-in or a soft pre-click
// before it, short enough to be known well before the onset plays.
constexpr double hitLookaheadSeconds = 0.012;
constexpr float hitFraction = 0.1f; // -20 dB of the loudest frame
// The input itself plays until this long after the hit, the first cycles of the body, then fades
// into the grains over crossfadeSeconds; it fades in over fadeInSeconds, in the quiet before the onset.
constexpr double holdSeconds = 0.002;
constexpr double crossfadeSeconds = 0.003;
constexpr double fadeInSeconds = 0.001;
// Keeps the normalised correlation of silence at zero instead of dividing by zero.
constexpr float silentEnergy = 1.0e-20f;

// Three octaves either way.
constexpr double minPitch = 0.125;
constexpr double maxPitch = 8.0;
// The latency lets grains read at up to this ratio play where their centre asks.
constexpr double maxPitchWithinLatency = 2.0;
// Frames of input written past the furthest frame read, to cover rounding the input handed over
// up to whole frames.
constexpr int readMarginFrames = 2;

// Above ratio 1 a grain is read through a Blackman-windowed sinc lowpass, stretched by the ratio,
// so that input above the output's Nyquist frequency is removed instead of folded back.
constexpr int sincZeroCrossings = 4;
constexpr double sincCutoff = 0.9;
constexpr int sincTablePointsPerCrossing = 256;

/** Input frames that reading at a ratio may reach on either side of the position, rounded up. */
int readReachFrames (double ratio)
{
    // Cubic interpolation reads one frame before and two after.
    return ratio > 1.0 ? (int) std::ceil (sincZeroCrossings * ratio / sincCutoff) + 1 : 2;
}

int64_t nextPowerOfTwo (int64_t value)
{
    int64_t result = 1;

    while (result < value)
        result <<= 1;

    return result;
}
} // namespace

GranularStretcher::GranularStretcher (SampleRates sampleRates, int numChannels, int log2SynthesisHopAdjust) :
    rates{ std::max (1, sampleRates.input), std::max (1, sampleRates.output) }
{
    numChannels = std::max (1, numChannels);
    inputRateRatio = (double) rates.input / rates.output;

    grainFrames = grainGranularityFrames * std::max (1, (int) std::lround (rates.output * grainSeconds / grainGranularityFrames));
    const auto adjust = std::clamp (log2SynthesisHopAdjust, minLog2HopAdjust, maxLog2HopAdjust);
    const auto defaultHop = grainFrames / defaultOverlap;
    hopFrames = adjust >= 0 ? defaultHop << adjust : defaultHop >> -adjust;
    // A periodic Hann window overlapped at hop H sums to grainFrames / (2 H).
    overlapGain = 2.0f * (float) hopFrames / (float) grainFrames;

    searchFrames = std::max (1, (int) std::lround (rates.input * searchSeconds));
    searchBehindFrames = std::max (searchFrames, (int) std::lround (rates.input * searchBehindSeconds));
    // Grains are compared over their first half, where the new one fades in over the old.
    correlationFrames = grainFrames / 2;
    // At ratios up to 2 a grain centred this far back reads, over its whole life, only input that
    // has arrived by then: its first half at the start, and its second half no faster than input comes in.
    centreDelayFrames = searchFrames + readMarginFrames + readReachFrames (maxPitchWithinLatency * inputRateRatio);

    // The symmetric window of grainFrames + 1 points, without its last point, is the periodic one.
    std::vector<float> symmetric ((size_t) grainFrames + 1);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (symmetric.data(), symmetric.size(),
                                                              juce::dsp::WindowingFunction<float>::hann, false);
    window.assign (symmetric.begin(), symmetric.end() - 1);

    sincTable.assign ((size_t) (sincZeroCrossings * sincTablePointsPerCrossing + 2), 0.0f);
    kernel.assign ((size_t) (2 * readReachFrames (maxPitch * inputRateRatio) + 1), 0.0f);

    for (int i = 0; i < sincZeroCrossings * sincTablePointsPerCrossing; ++i)
    {
        const auto x = (double) i / sincTablePointsPerCrossing;
        const auto t = juce::MathConstants<double>::pi * x / sincZeroCrossings;
        const auto blackman = 0.42 + 0.5 * std::cos (t) + 0.08 * std::cos (2.0 * t);
        const auto sinc = i == 0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
        sincTable[(size_t) i] = (float) (blackman * sinc);
    }

    const auto longestSpanFrames = (int64_t) std::ceil (maxPitch * inputRateRatio * (grainFrames + hopFrames));
    const auto historyFrames =
        nextPowerOfTwo ((int64_t) centreDelayFrames + 2 * longestSpanFrames + searchFrames + searchBehindFrames);
    historyMask = historyFrames - 1;
    history.assign ((size_t) numChannels, std::vector<float> ((size_t) historyFrames, 0.0f));
    monoHistory.assign ((size_t) historyFrames, 0.0f);

    grains.resize ((size_t) (grainFrames / hopFrames));
    onsetFloor = onsetFloorLevel;
    minQuietFrames = std::max<int64_t> (1, (int64_t) std::lround (minQuietSeconds * rates.input));
    quietFrames = historyMask;
    hitLookaheadFrames = std::max (1, (int) std::lround (hitLookaheadSeconds * rates.input));
    holdFrames = std::max (1, (int) std::lround (holdSeconds * rates.output));
    crossfadeFrames = std::max (1, (int) std::lround (crossfadeSeconds * rates.output));
    fadeInFrames = std::max (1, (int) std::lround (fadeInSeconds * rates.output));
    levelChunkFrames = std::max (1, (int) std::lround (levelChunkSeconds * rates.input));
    transientWeights.assign ((size_t) hopFrames, 0.0f);
    grainGains.assign ((size_t) hopFrames, 0.0f);
    pastCorrelationFrames = correlationFrames;
    referenceSamples.assign ((size_t) (pastCorrelationFrames + correlationFrames), 0.0f);
    referenceOffsets.assign ((size_t) (pastCorrelationFrames + correlationFrames), 0);
}

void GranularStretcher::reset() noexcept
{
    for (auto& channel : history)
        std::fill (channel.begin(), channel.end(), 0.0f);

    std::fill (monoHistory.begin(), monoHistory.end(), 0.0f);
    std::fill (grains.begin(), grains.end(), Grain{});
    std::fill (referenceSamples.begin(), referenceSamples.end(), 0.0f);
    std::fill (referenceOffsets.begin(), referenceOffsets.end(), 0);
    inputFramesWritten = 0;
    // Before the first frame there was silence.
    quietFrames = historyMask;
    pendingOnset = -1;
    transient = Transient{};
    chunkPeaks.fill (0.0f);
    chunksDone = 0;
    chunkFill = 0;
    chunkLoudest = recentLoudest = 0.0f;
    grainsStarted = 0;
    outputFramesRead = 0;
    nextGrainOutputFrame = 0;
}

int GranularStretcher::getLatencyFrames() const noexcept
{
    return getLatencyFrames (1.0);
}

int GranularStretcher::getLatencyFrames (double pitch) const noexcept
{
    const auto nominal = centreDelayFrames / inputRateRatio + grainFrames / 2.0;
    const auto ratio = std::clamp (pitch, minPitch, maxPitch) * inputRateRatio;
    if (ratio <= maxPitchWithinLatency)
        return (int) std::lround (nominal);

    // Above that ratio a grain starts where its reading just keeps behind the input (see
    // startGrain), so its centre plays later by half of the extra span it reads.
    const auto held = readMarginFrames + searchFrames + readReachFrames (ratio) + (ratio - inputRateRatio) * grainFrames / 2.0;
    return (int) std::lround (std::max (nominal, held / inputRateRatio));
}

void GranularStretcher::writeInput (const float* const* input, int numInputChannels, int startFrame, int numFrames) noexcept
{
    for (int i = 0; i < numFrames; ++i)
    {
        const auto index = (size_t) ((inputFramesWritten + i) & historyMask);
        float sum = 0.0f, loudest = 0.0f;

        for (size_t channel = 0; channel < history.size(); ++channel)
        {
            const auto sample = (int) channel < numInputChannels ? input[channel][startFrame + i] : 0.0f;
            history[channel][index] = sample;
            sum += sample;
            loudest = std::max (loudest, std::abs (sample));
        }

        monoHistory[index] = sum;
        noteOnset (inputFramesWritten + i, loudest);
    }

    inputFramesWritten += std::max (0, numFrames);
}

void GranularStretcher::noteOnset (int64_t frame, float loudest) noexcept
{
    if (loudest <= onsetFloor)
        quietFrames = std::min<int64_t> (quietFrames + 1, historyMask);
    else
    {
        if (quietFrames >= minQuietFrames)
            pendingOnset = frame;
        else if (loudest > onsetRise * recentLoudest && (pendingOnset < 0 || frame - pendingOnset > minQuietFrames))
            // The rise began within the last chunk: the hit is looked for from there.
            pendingOnset = frame - levelChunkFrames;

        quietFrames = 0;
    }

    chunkLoudest = std::max (chunkLoudest, loudest);

    if (++chunkFill == levelChunkFrames)
    {
        chunkPeaks[(size_t) (chunksDone++ % (int64_t) chunkPeaks.size())] = chunkLoudest;
        recentLoudest = *std::max_element (chunkPeaks.begin(), chunkPeaks.end());
        chunkLoudest = 0.0f;
        chunkFill = 0;
    }

    if (pendingOnset >= 0 && frame + 1 - pendingOnset >= hitLookaheadFrames)
    {
        startTransient (pendingOnset, findHit (pendingOnset));
        pendingOnset = -1;
    }
}

int64_t GranularStretcher::findHit (int64_t onset) const noexcept
{
    const auto loudestAt = [this] (int64_t frame)
    {
        auto largest = 0.0f;
        for (const auto& channel : history)
            largest = std::max (largest, std::abs (channel[(size_t) (frame & historyMask)]));
        return largest;
    };

    auto loudest = 0.0f;
    for (int64_t frame = onset; frame < onset + hitLookaheadFrames; ++frame)
        loudest = std::max (loudest, loudestAt (frame));

    auto hit = onset;
    while (loudestAt (hit) < hitFraction * loudest)
        ++hit;

    return hit;
}

void GranularStretcher::startTransient (int64_t onset, int64_t hit) noexcept
{
    if (grainsStarted == 0)
        return;

    // Where the input frames play, from the last grain's start, its latency and its speed.
    const auto& last = grains[(size_t) ((grainsStarted - 1) % (int64_t) grains.size())];
    const auto outputOf = [&last] (double frame)
    { return (double) last.outputStart + (frame - last.inputPosition) / last.speed + last.latency; };

    const auto hitOutput = outputOf ((double) hit);
    const auto previousHandover = transient.handover, previousEnd = transient.end;
    transient.handover = (int64_t) std::llround (hitOutput) + holdFrames;
    transient.handoverFrame = (double) hit + inputRateRatio * holdFrames;
    transient.end = transient.handover + crossfadeFrames;

    // Grains read at their ratio from the handover backwards reach the onset earlier than it plays
    // below ratio 1: the input itself plays from whichever comes first, as far as not past.
    const auto grainsReachOnset = (double) transient.handover - (transient.handoverFrame - (double) onset) / last.ratio;
    const auto earliest = std::min (outputOf ((double) onset), grainsReachOnset) - readReachFrames (last.ratio);
    auto muteStart = std::max ((int64_t) std::floor (earliest), outputFramesRead + fadeInFrames);

    // Every transient plays the input on the same timeline, one latency late: a new one during an
    // earlier one's hold only moves the handover; one after an earlier handover lets that fade finish.
    auto& passthrough = transient.passthrough;
    const auto earlierPlaying = passthrough.playing;
    const auto earlierHeld = earlierPlaying && outputFramesRead < transient.handover;
    transient.earlierHandover = transient.earlierEnd = 0;

    if (earlierHeld)
        muteStart = std::min (muteStart, transient.muteStart);
    else if (earlierPlaying)
    {
        transient.earlierHandover = previousHandover;
        transient.earlierEnd = previousEnd;
        muteStart = std::max (muteStart, previousEnd + fadeInFrames);
    }

    if (!earlierHeld || muteStart < transient.muteStart)
    {
        transient.fadeInStart = muteStart - fadeInFrames;
        transient.muteStart = muteStart;
    }

    passthrough.ratio = inputRateRatio;
    if (!earlierPlaying)
        passthrough.outputStart = transient.fadeInStart;
    passthrough.start = (double) hit - inputRateRatio * (hitOutput - (double) passthrough.outputStart);
    passthrough.playing = true;

    // Grains already heard after an earlier handover cannot be moved without a jump.
    if (earlierPlaying && !earlierHeld)
        return;

    for (auto& grain : grains)
        if (grain.playing)
            lockToHandover (grain);
}

void GranularStretcher::lockToHandover (Grain& grain) const noexcept
{
    grain.start = transient.handoverFrame - grain.ratio * (double) (transient.handover - grain.outputStart);
}

float GranularStretcher::transientWeight (int64_t outputFrame) const noexcept
{
    // Both play the handover frame at the handover, so their sum keeps the level: an equal-gain fade.
    const auto fadeOut = [this, outputFrame] (int64_t handover)
    {
        const auto t = (float) (outputFrame - handover) / (float) crossfadeFrames;
        return 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * t);
    };

    if (!transient.passthrough.playing || outputFrame >= transient.end)
        return 0.0f;

    if (outputFrame >= transient.earlierHandover && outputFrame < transient.earlierEnd)
        return fadeOut (transient.earlierHandover);

    if (outputFrame < transient.fadeInStart)
        return 0.0f;

    if (outputFrame < transient.muteStart)
        return (float) (outputFrame - transient.fadeInStart) / (float) fadeInFrames;

    return outputFrame < transient.handover ? 1.0f : fadeOut (transient.handover);
}

void GranularStretcher::startGrain (double inputPosition, double inputFramesPerOutputFrame, double pitch) noexcept
{
    if (!std::isfinite (pitch) || pitch <= 0.0)
        pitch = 1.0;

    const auto ratio = std::clamp (pitch, minPitch, maxPitch) * inputRateRatio;
    const auto span = ratio * grainFrames;

    // The correlation reads the first half of every candidate now; later frames must not be read
    // faster than the input arrives. Above ratio 2 this plays the grain later than its centre asks.
    const auto aheadOfInput =
        std::max (ratio * correlationFrames, (ratio - inputFramesPerOutputFrame) * grainFrames) + readReachFrames (ratio);
    const auto latestStart = (double) inputFramesWritten - readMarginFrames - searchFrames - aheadOfInput;
    const auto nominalStart = std::min (inputPosition - centreDelayFrames - span / 2, latestStart);

    const auto& previous = grains[(size_t) ((grainsStarted + (int64_t) grains.size() - 1) % (int64_t) grains.size())];
    auto& grain = grains[(size_t) (grainsStarted % (int64_t) grains.size())];
    grain.ratio = ratio;
    grain.outputStart = nextGrainOutputFrame;
    grain.playing = true;
    grain.inputPosition = inputPosition;
    grain.latency = getLatencyFrames (pitch);
    grain.speed = inputFramesPerOutputFrame > 0.0 ? inputFramesPerOutputFrame : 1.0;

    // The grains over a transient's handover play it together; the next grains follow them in phase.
    if (transient.passthrough.playing && grain.outputStart < transient.end)
        lockToHandover (grain);
    else
        grain.start = previous.playing ? alignedGrainStart (previous, nominalStart, ratio) : nominalStart;

    ++grainsStarted;
    nextGrainOutputFrame += hopFrames;
}

double GranularStretcher::alignedGrainStart (const Grain& previous, double nominalStart, double ratio) noexcept
{
    // Where the previous grain would have gone on reading had it lasted another hop.
    const auto continuation = previous.start + previous.ratio * hopFrames;
    const auto base = (int64_t) std::floor (continuation);
    const auto fraction = continuation - (double) base;
    const auto oldestFrame = inputFramesWritten - historyMask;

    // When the previous grain sits late in its window, the end of its continuation has not arrived
    // yet: compare what there is, unless that is too little to tell phases apart.
    const auto available = ((double) inputFramesWritten - readMarginFrames - 1 - continuation) / ratio;
    const auto ahead = std::min (correlationFrames, (int) available);
    // What the previous grain played up to its continuation is compared too: it has all arrived,
    // and it makes the comparison span enough of a low tone's period to tell its phases apart.
    // Not the attack before the last handover, though: it has nothing to do with the body's phase.
    const auto sinceHandover = (continuation - transient.handoverFrame) / ratio;
    const auto behind = ratio <= 1.0 ? (int) std::clamp (sinceHandover, 0.0, (double) pastCorrelationFrames) : 0;
    const auto length = behind + ahead;
    const auto centre = (int64_t) std::llround (nominalStart - continuation);
    const auto earliestRead = base + centre + (int64_t) std::floor (fraction - ratio * behind) - searchBehindFrames - 2;

    if (earliestRead < oldestFrame || ahead < correlationFrames / 4)
        return nominalStart;

    // Both the reference and every candidate are read at the same offsets from their start, so a
    // candidate offset m compares the input with itself shifted by exactly m frames.
    float referenceEnergy = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const auto offset = (int) std::floor (fraction + ratio * (i - behind));
        const auto sample = monoHistory[(size_t) ((base + offset) & historyMask)];
        referenceOffsets[(size_t) i] = offset;
        referenceSamples[(size_t) i] = sample;
        referenceEnergy += sample * sample;
    }

    // What correlationScore gives a candidate equal to the reference.
    const auto referenceScore = referenceEnergy / std::sqrt (referenceEnergy + silentEnergy);

    auto best = centre;
    // A comparison lengthened by the past is thinned out as much, so it costs what it did.
    const auto coarseStride = coarseSampleStride * length / std::max (1, ahead);
    auto bestScore = correlationScore (base, centre, length, coarseStride);

    for (int step = -searchBehindFrames / coarseOffsetStrideFrames; step <= searchFrames / coarseOffsetStrideFrames; ++step)
    {
        const auto distance = (float) (step * coarseOffsetStrideFrames) / (float) (step < 0 ? searchBehindFrames : searchFrames);
        const auto offset = centre + step * coarseOffsetStrideFrames;
        const auto score =
            correlationScore (base, offset, length, coarseStride) * (1.0f - nominalPreference * distance * distance);

        if (score > bestScore)
        {
            bestScore = score;
            best = offset;
        }
    }

    // Climb at full resolution to the top of the peak the coarse grid landed near; a low tone's
    // peak is broad, so this may take more than the coarse stride.
    const auto low = centre - searchBehindFrames, high = centre + searchFrames;
    const auto fineScore = [&] (int64_t offset)
    { return offset < low || offset > high ? std::numeric_limits<float>::lowest() : correlationScore (base, offset, length, 1); };

    auto top = best;
    auto topScore = fineScore (top), before = fineScore (top - 1), after = fineScore (top + 1);

    while (before > topScore)
    {
        after = topScore;
        topScore = before;
        before = fineScore (--top - 1);
    }

    while (after > topScore)
    {
        before = topScore;
        topScore = after;
        after = fineScore (++top + 1);
    }

    // A parabola through the top and its neighbours places the peak between frames. A candidate
    // identical to the reference (the scores are then bit-equal, being the same sums) needs no such
    // correction; on noise the parabola would only add a small jitter.
    const auto curvature = before - 2.0f * topScore + after;
    const auto refinement = top > low && top < high && topScore < referenceScore && curvature < 0.0f
                                ? std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5)
                                : 0.0;

    return continuation + (double) top + refinement;
}

float GranularStretcher::correlationScore (int64_t base, int64_t offset, int length, int stride) const noexcept
{
    float product = 0.0f, energy = 0.0f;

    for (int i = 0; i < length; i += stride)
    {
        const auto candidate = monoHistory[(size_t) ((base + offset + referenceOffsets[(size_t) i]) & historyMask)];
        product += referenceSamples[(size_t) i] * candidate;
        energy += candidate * candidate;
    }

    return product / std::sqrt (energy + silentEnergy);
}

void GranularStretcher::readOutput (float* const* output, int numOutputChannels, int startFrame, int numFrames) noexcept
{
    numOutputChannels = std::min (numOutputChannels, getNumChannels());
    numFrames = std::clamp (numFrames, 0, (int) transientWeights.size());

    for (int channel = 0; channel < numOutputChannels; ++channel)
        std::fill (output[channel] + startFrame, output[channel] + startFrame + numFrames, 0.0f);

    auto& passthrough = transient.passthrough;
    const auto inTransient = passthrough.playing && outputFramesRead + numFrames > passthrough.outputStart;

    for (int i = 0; i < numFrames; ++i)
        transientWeights[(size_t) i] = inTransient ? transientWeight (outputFramesRead + i) : 0.0f;

    for (auto& grain : grains)
    {
        if (!grain.playing)
            continue;

        const auto offset = (int) (outputFramesRead - grain.outputStart);
        const auto frames = std::min (numFrames, grainFrames - offset);

        for (int i = 0; i < frames; ++i)
            grainGains[(size_t) i] = overlapGain * window[(size_t) (offset + i)] * (1.0f - transientWeights[(size_t) i]);

        addGrain (grain, outputFramesRead, grainGains.data(), output, numOutputChannels, startFrame, frames);

        if (outputFramesRead + frames >= grain.outputStart + grainFrames)
            grain.playing = false;
    }

    if (inTransient)
    {
        const auto skipped = (int) std::clamp<int64_t> (passthrough.outputStart - outputFramesRead, 0, numFrames);
        addGrain (passthrough, outputFramesRead + skipped, transientWeights.data() + skipped, output, numOutputChannels,
                  startFrame + skipped, numFrames - skipped);

        if (outputFramesRead + numFrames >= transient.end)
            passthrough.playing = false;
    }

    outputFramesRead += std::max (0, numFrames);
}

void GranularStretcher::addGrain (const Grain& grain, int64_t firstOutputFrame, const float* gains, float* const* output,
                                  int numOutputChannels, int startFrame, int numFrames) noexcept
{
    const auto offset = (int) (firstOutputFrame - grain.outputStart);

    // Only reached when the input stops arriving as fast as the grain expected: it then holds at
    // the newest (or oldest) frame kept rather than read outside the history.
    const auto reach = readReachFrames (grain.ratio);
    const auto newestReadable = (double) (inputFramesWritten - 1 - reach);
    const auto oldestReadable = (double) (inputFramesWritten - historyMask + reach);

    // The sinc kernel's zero crossings are ratio / sincCutoff input frames apart.
    const auto pointsPerFrame = sincTablePointsPerCrossing * sincCutoff / grain.ratio;
    const auto kernelReach = sincZeroCrossings * grain.ratio / sincCutoff;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto position = std::clamp (grain.start + grain.ratio * (offset + i), oldestReadable, newestReadable);
        const auto gain = gains[i];

        if (grain.ratio > 1.0)
        {
            const auto first = (int64_t) std::ceil (position - kernelReach);
            const auto taps = (int) ((int64_t) std::floor (position + kernelReach) - first) + 1;
            const auto firstDistance = (double) first - position;
            float weights = 0.0f;

            for (int tap = 0; tap < taps; ++tap)
            {
                const auto point = std::abs (firstDistance + tap) * pointsPerFrame;
                const auto index = (size_t) point;
                const auto fraction = (float) (point - (double) index);
                kernel[(size_t) tap] = sincTable[index] + fraction * (sincTable[index + 1] - sincTable[index]);
                weights += kernel[(size_t) tap];
            }

            // Dividing by the weights read makes the gain exactly one at DC, wherever the position falls.
            for (int channel = 0; channel < numOutputChannels; ++channel)
            {
                const auto& ring = history[(size_t) channel];
                float sum = 0.0f;

                for (int tap = 0; tap < taps; ++tap)
                    sum += kernel[(size_t) tap] * ring[(size_t) ((first + tap) & historyMask)];

                output[channel][startFrame + i] += gain * sum / weights;
            }
        }
        else
        {
            const auto base = (int64_t) std::floor (position);
            const auto t = (float) (position - (double) base);

            // Catmull-Rom: exact for constants and lines, smooth enough for a grain that is windowed anyway.
            for (int channel = 0; channel < numOutputChannels; ++channel)
            {
                const auto& ring = history[(size_t) channel];
                const auto x0 = ring[(size_t) ((base - 1) & historyMask)];
                const auto x1 = ring[(size_t) (base & historyMask)];
                const auto x2 = ring[(size_t) ((base + 1) & historyMask)];
                const auto x3 = ring[(size_t) ((base + 2) & historyMask)];
                const auto value =
                    x1 + 0.5f * t * (x2 - x0 + t * (2.0f * x0 - 5.0f * x1 + 4.0f * x2 - x3 + t * (3.0f * (x1 - x2) + x3 - x0)));
                output[channel][startFrame + i] += gain * value;
            }
        }
    }
}
} // namespace granular
