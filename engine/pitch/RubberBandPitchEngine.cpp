#include "RubberBandPitchEngine.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace
{
constexpr int maxProcessFrames = 4096;
constexpr int reservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;

// The longest lead-in put before a sound, and the most output dropped at its start (the finer
// engine asks for 2048 frames and delays by 4096 at 44.1 kHz and an octave down; the figures grow
// with the rate and the downward shift).
constexpr int maxStartFrames = 1 << 16;

// The finer engine (R3): it holds steady low tones at their exact pitch (the faster engine's
// transient handling detunes a 40-120 Hz sine by up to several semitones, and with high
// consistency its smooth mode still wobbles by up to ninety cents), lands a kick's attack without
// overshooting its peak and starts with a small, known delay. It costs about three times the
// faster engine, which the notes rendered ahead can afford. High consistency lets the pitch move
// smoothly during a note, across unity too.
constexpr RubberBand::RubberBandStretcher::Options smoothOptions =
    RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFiner
    | RubberBand::RubberBandStretcher::OptionPitchHighConsistency | RubberBand::RubberBandStretcher::OptionChannelsTogether;

static_assert (smoothOptions == 0x34000001);

// The same engine in the high-quality pitch mode, which resamples before it stretches when the
// pitch goes down. Measured on kicks an octave down, the attack rises in 4-13 ms (high
// consistency: 21-24 ms), and three octaves down the onset stays within 10 ms where the smooth
// mode moves it by up to 58. Its pitch moves smoothly too, as long as it stays below unity.
constexpr RubberBand::RubberBandStretcher::Options downwardOptions =
    RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFiner
    | RubberBand::RubberBandStretcher::OptionPitchHighQuality | RubberBand::RubberBandStretcher::OptionChannelsTogether;

// Three octaves either way: 2^(maxShiftSemitones / 12).
constexpr double maxScale = 8.0;
static_assert (RubberBandPitchEngine::maxShiftSemitones == 36.0f);
constexpr double minScale = 1.0 / maxScale;

// Whenever the ratio changes, the library's resampler rebuilds a table on the heap whose length
// follows the numerator and denominator of the ratio as a fraction: a scale such as 2^(5/12) gets
// the library's finest fraction and a table of over a megabyte. Scales are therefore rounded to
// fractions with denominators up to this (within 0.42 cents of any scale: half of 1/2048 of it at
// worst), so the longest fraction in range is 16383/2048 and prepare() can grow the tables to it.
constexpr int scaleDenominatorLimit = 2048;

// The downward stretcher's highest scale: the fraction in range closest to unity from below.
constexpr double highestDownwardScale = (scaleDenominatorLimit - 1.0) / scaleDenominatorLimit;

// The attack: the attack finder's lookahead; the earliest hand-over to the stretcher after the
// attack, the span of hand-over points tried after it and the cross-fade, whose length is also
// the window over which the input and the stretcher's output are compared. The longest span covers
// a beat between a kick's body and the same body shifted a fourth (the slowest beat the generated
// kicks need: the input and the stretcher's output, like a perfect shift, stay out of phase from
// about 8 to 22 ms; spans of up to 22 ms lose the envelope's shape a fourth down).
constexpr double attackLookaheadMs = 3.0;
constexpr double earliestHandoverMs = 4.0;
constexpr double handoverSearchMs = 24.0;
constexpr double handoverFadeMs = 4.0;

// The span tried for a sound is shorter the further it is shifted, so the body plays shifted
// sooner and the output is held less: the time a body at this frequency and its shift take to
// drift half a cycle apart, within which they come back into phase (a fourth down takes the whole
// span, a fifth up and an octave down 12.5 ms, an octave up 6.25 ms).
constexpr double slowestDriftBodyHz = 80.0;

// The first hand-over point whose agreement reaches this, at its local best, is taken; failing
// that, the best in the span.
constexpr double goodAgreement = 0.7;

// A sound whose attack is not found this soon after its start plays through the stretcher alone;
// the start of a sound is kept this long, which covers the latest attack and its hand-over.
constexpr double attackSearchSeconds = 0.15;
constexpr double headSeconds = 0.22;

constexpr double pi = 3.14159265358979323846;

// Silence is fed at each scale in pieces of this many frames until the stretcher has made output
// at that scale (its resampler has then run with it), up to a limit.
constexpr int fillFrames = 256;
constexpr int maxFillPieces = 64;

/** The fraction closest to value among those with denominators up to maxDenominator (value > 0):
    the last continued-fraction convergent within the limit or the best semiconvergent after it. */
double nearestFraction (double value, int64_t maxDenominator) noexcept
{
    int64_t previousNumerator = 0, previousDenominator = 1;
    int64_t numerator = 1, denominator = 0;
    auto remainder = value;

    for (int term = 0; term < 64; ++term)
    {
        const auto whole = (int64_t) std::floor (remainder);
        const auto nextNumerator = whole * numerator + previousNumerator;
        const auto nextDenominator = whole * denominator + previousDenominator;

        if (nextDenominator > maxDenominator)
        {
            const auto steps = (maxDenominator - previousDenominator) / denominator;
            const auto semiNumerator = steps * numerator + previousNumerator;
            const auto semiDenominator = steps * denominator + previousDenominator;
            const auto semi = (double) semiNumerator / (double) semiDenominator;
            const auto convergent = (double) numerator / (double) denominator;
            return std::abs (semi - value) < std::abs (convergent - value) ? semi : convergent;
        }

        previousNumerator = numerator;
        previousDenominator = denominator;
        numerator = nextNumerator;
        denominator = nextDenominator;

        const auto fraction = remainder - (double) whole;
        if (fraction < 1.0e-12)
            break;

        remainder = 1.0 / fraction;
    }

    return (double) numerator / (double) denominator;
}
} // namespace

RubberBandPitchEngine::RubberBandPitchEngine() = default;
RubberBandPitchEngine::~RubberBandPitchEngine() = default;

void RubberBandPitchEngine::prepare (double sampleRate, int numChannels)
{
    channelCount = std::max (0, numChannels);
    preparedRate = sampleRate;

    queue.setNumChannels (channelCount);
    queue.reserve (reservedQueueFrames);
    work.assign ((size_t) channelCount, std::vector<float> (maxProcessFrames));
    workPointers.assign ((size_t) channelCount, nullptr);
    inputPointers.assign ((size_t) channelCount, nullptr);

    for (size_t c = 0; c < work.size(); ++c)
        workPointers[c] = work[c].data();

    padPointers.assign ((size_t) channelCount, nullptr);
    leadIn.assign ((size_t) channelCount, std::vector<float> ((size_t) maxStartFrames, 0.0f));

    const auto frames = [sampleRate] (double ms) { return (int) std::lround (ms * sampleRate / 1000.0); };
    timing = { frames (earliestHandoverMs), frames (handoverSearchMs), frames (handoverFadeMs) };
    headCapacity = frames (1000.0 * headSeconds) + 2 * maxProcessFrames;
    maxAttackSearchFrames = frames (1000.0 * attackSearchSeconds);
    inputHead.assign ((size_t) channelCount, std::vector<float> ((size_t) headCapacity, 0.0f));
    stretchedHead.assign ((size_t) channelCount, std::vector<float> ((size_t) headCapacity, 0.0f));
    mixed.assign ((size_t) channelCount, std::vector<float> ((size_t) maxProcessFrames, 0.0f));
    attackFinder.prepare (channelCount, frames (attackLookaheadMs), maxProcessFrames);

    buildStretchers();
}

void RubberBandPitchEngine::buildStretchers()
{
    const auto build = [this] (Stretcher::Options options)
    {
        auto built = std::make_unique<Stretcher> ((size_t) preparedRate, (size_t) channelCount, options, 1.0, 1.0);
        built->setMaxProcessSize (maxProcessFrames);
        return built;
    };

    // The longest fractions lie next to the ends of each range: 16383/2048 below the top of the
    // smooth one, 2045/2048 below the top of the downward one.
    constexpr auto limit = (double) scaleDenominatorLimit;
    smoothStretcher = build (smoothOptions);
    growBuffersToCapacity (*smoothStretcher,
                           { minScale, maxScale, (maxScale * limit - 1.0) / limit, (minScale * limit + 1.0) / limit,
                             (maxScale * limit - 3.0) / limit, (minScale * limit + 3.0) / limit, 1.5 });

    downwardStretcher = build (downwardOptions);
    growBuffersToCapacity (*downwardStretcher, { minScale, highestDownwardScale, (highestDownwardScale * limit - 2.0) / limit,
                                                 (minScale * limit + 1.0) / limit, (highestDownwardScale * limit - 4.0) / limit,
                                                 (minScale * limit + 3.0) / limit, 0.5 });

    for (auto* built : { smoothStretcher.get(), downwardStretcher.get() })
    {
        built->setPitchScale (1.0);
        built->reset();
    }

    stretcher = smoothStretcher.get();
    pitchScale = 1.0;
    appliedScale = 1.0;
    queue.clear();
    startPending = true;
    framesToDrop = 0;
    attackStage = AttackStage::done;
}

void RubberBandPitchEngine::growBuffersToCapacity (Stretcher& toGrow, std::initializer_list<double> scales)
{
    // The output buffers grow with the lowest scale, the resampler's tables with the longest
    // fractions and with the extremes of the range. The resampler keeps two tables and alternates
    // between them at every change of ratio: an odd number of scales, run through twice, puts
    // each scale into both.
    attackStage = AttackStage::done;
    const std::vector<float> quiet ((size_t) fillFrames, 0.0f);
    const std::vector<const float*> input ((size_t) channelCount, quiet.data());
    stretcher = &toGrow;

    for (int round = 0; round < 2; ++round)
    {
        for (const auto scale : scales)
        {
            toGrow.setPitchScale (scale);

            for (int piece = 0; piece < maxFillPieces; ++piece)
            {
                toGrow.process (input.data(), quiet.size(), false);

                if (drain() > 0)
                    break;
            }
        }
    }
}

RubberBandPitchEngine::Stretcher& RubberBandPitchEngine::stretcherFor (double scale) const noexcept
{
    return scale < 1.0 ? *downwardStretcher : *smoothStretcher;
}

double RubberBandPitchEngine::playableScale (double scale) const noexcept
{
    return stretcher == downwardStretcher.get() ? std::clamp (scale, minScale, highestDownwardScale) : scale;
}

int RubberBandPitchEngine::startDelayFrames() const noexcept
{
    // The library reports a start delay of the delay at unity divided by the scale, which is
    // what the smooth stretcher shows. The downward one resamples before it stretches, and its
    // sound lags by the delay at unity times (2 - scale): measured at 44.1, 48 and 96 kHz from
    // unity to three octaves down, within 3 ms.
    const auto reported = (double) stretcher->getStartDelay();
    const auto delay = stretcher == downwardStretcher.get() ? reported * appliedScale * (2.0 - appliedScale) : reported;
    return (int) std::min (std::lround (delay), (long) maxStartFrames);
}

void RubberBandPitchEngine::reset()
{
    // Only the stretcher that played the last sound holds audio: the other was reset when it
    // last stopped playing.
    if (stretcher != nullptr)
        stretcher->reset();

    queue.clear();
    startPending = true;
    framesToDrop = 0;
    attackStage = AttackStage::done;
}

void RubberBandPitchEngine::renew()
{
    // The library's reset leaves traces of the last sound in the stretcher (a note played again
    // differs from the first by about -45 dB): only a new one starts exactly as the first did.
    if (stretcher != nullptr)
        buildStretchers();
}

void RubberBandPitchEngine::setPitchSemitones (float semitones)
{
    pitchScale = nearestFraction (std::clamp (std::exp2 (semitones / 12.0), minScale, maxScale), scaleDenominatorLimit);

    // The stretcher is chosen when the sound starts. The voice sets the pitch every block: only
    // a real change reaches the library.
    if (stretcher == nullptr || startPending)
        return;

    const auto scale = playableScale (pitchScale);

    if (scale != appliedScale)
    {
        appliedScale = scale;
        stretcher->setPitchScale (scale);
    }
}

void RubberBandPitchEngine::startSound (const float* const* sound, int numFrames)
{
    // The library asks for this much lead-in before a sound and delays the sound by the start
    // delay after it, both at the scale of the sound's start: the lead-in goes in here, and
    // drain() drops the delay, so that the output lines up with the input from its first frame.
    // The lead-in is the sound's first frames mirrored when they are at hand (a pre-roll): a
    // sound picked up in the middle, as when the engine takes over from a note rendered ahead,
    // then goes on without a step from silence, which the stretcher would spread into a click.
    startPending = false;
    stretcher = &stretcherFor (pitchScale);
    resetAttack();

    if (stretcher->getPitchScale() != pitchScale)
        stretcher->setPitchScale (pitchScale);

    appliedScale = pitchScale;
    timing.searchFrames = handoverSearchFramesFor (pitchScale);
    const auto pad = (int) std::min (stretcher->getPreferredStartPad(), (size_t) maxStartFrames);
    framesToDrop = startDelayFrames();

    const auto mirrored = std::min (pad, std::max (0, numFrames));

    for (int c = 0; c < channelCount; ++c)
    {
        auto& lead = leadIn[(size_t) c];
        std::fill (lead.begin(), lead.begin() + (pad - mirrored), 0.0f);

        for (int i = 0; i < mirrored; ++i)
            lead[(size_t) (pad - 1 - i)] = sound[c][i];
    }

    for (int start = 0; start < pad; start += maxProcessFrames)
    {
        for (int c = 0; c < channelCount; ++c)
            padPointers[(size_t) c] = leadIn[(size_t) c].data() + start;

        stretcher->process (padPointers.data(), (size_t) std::min (maxProcessFrames, pad - start), false);
        drain();
    }
}

int RubberBandPitchEngine::getLatencySamples()
{
    if (stretcher == nullptr || !startPending)
        return 0;

    // The voice hands over the lead-in and the attack's hold at once, so the first output is
    // ready after the pre-roll.
    const auto pad = (int) std::min (stretcherFor (pitchScale).getPreferredStartPad(), (size_t) maxStartFrames);
    return pad + timing.earliestFrames + handoverSearchFramesFor (pitchScale) + timing.fadeFrames;
}

bool RubberBandPitchEngine::preroll (const float* const* input, int numFrames)
{
    if (stretcher == nullptr)
        return false;

    if (startPending)
        startSound (input, numFrames);

    push (input, numFrames);
    return true;
}

void RubberBandPitchEngine::push (const float* const* input, int numFrames)
{
    if (stretcher == nullptr || numFrames < 1)
        return;

    if (startPending)
        startSound (nullptr, 0);

    for (int start = 0; start < numFrames; start += maxProcessFrames)
    {
        const auto frames = std::min (maxProcessFrames, numFrames - start);

        for (size_t c = 0; c < inputPointers.size(); ++c)
            inputPointers[c] = input[c] + start;

        stretcher->process (inputPointers.data(), (size_t) frames, false);
        drain();
        followAttack (inputPointers.data(), frames);
        emitDecidedFrames();
    }
}

int RubberBandPitchEngine::drain()
{
    int total = 0;

    for (;;)
    {
        const auto ready = std::min (stretcher->available(), maxProcessFrames);

        if (ready < 1)
            return total;

        const auto got = (int) stretcher->retrieve (workPointers.data(), (size_t) ready);

        if (got == 0)
            return total;

        const auto dropped = std::min (got, framesToDrop);
        framesToDrop -= dropped;
        const auto kept = got - dropped;

        if (attackStage != AttackStage::done && stretchedFrames + kept > headCapacity)
            finishAttack();

        if (attackStage == AttackStage::done)
        {
            // Frames already played from the input are skipped.
            const auto skipped = (int) std::clamp (emittedFrames - stretchedFrames, (int64_t) 0, (int64_t) kept);

            for (int c = 0; c < channelCount; ++c)
                queue.append (c, work[(size_t) c].data() + dropped + skipped, kept - skipped);

            emittedFrames = std::max (emittedFrames, stretchedFrames + kept);
        }
        else
        {
            for (int c = 0; c < channelCount; ++c)
                std::copy_n (work[(size_t) c].data() + dropped, kept, stretchedHead[(size_t) c].data() + stretchedFrames);
        }

        stretchedFrames += kept;
        total += got;
    }
}

int RubberBandPitchEngine::available()
{
    return queue.framesAvailableInAllChannels();
}

int RubberBandPitchEngine::retrieve (float* const* output, int numFrames)
{
    return queue.retrieve (output, numFrames);
}

int64_t RubberBandPitchEngine::attackHoldFrames() const noexcept
{
    return (int64_t) timing.earliestFrames + timing.searchFrames + timing.fadeFrames;
}

int RubberBandPitchEngine::handoverSearchFramesFor (double scale) const noexcept
{
    // A body and its shift drift apart by |1 - scale| * frequency cycles a second: the span is the
    // time they take to drift half a cycle at the slowest body frequency, up to the longest span.
    const auto driftCyclesPerMs = std::abs (1.0 - scale) * slowestDriftBodyHz / 1000.0;
    const auto spanMs = driftCyclesPerMs * handoverSearchMs > 0.5 ? 0.5 / driftCyclesPerMs : handoverSearchMs;
    return (int) std::lround (spanMs * preparedRate / 1000.0);
}

void RubberBandPitchEngine::resetAttack() noexcept
{
    attackStage = AttackStage::seeking;
    attackFinder.reset();
    inputFrames = stretchedFrames = emittedFrames = releasedFrames = 0;
    attackFrame = handoverFrame = -1;
}

void RubberBandPitchEngine::followAttack (const float* const* input, int numFrames) noexcept
{
    if (attackStage == AttackStage::done)
        return;

    const auto kept = (int) std::clamp ((int64_t) headCapacity - inputFrames, (int64_t) 0, (int64_t) numFrames);

    for (int c = 0; c < channelCount; ++c)
        std::copy_n (input[c], kept, inputHead[(size_t) c].data() + inputFrames);

    inputFrames += numFrames;

    if (attackStage != AttackStage::seeking)
        return;

    attackFinder.hold (input, numFrames);

    if (attackFinder.found())
    {
        attackFrame = releasedFrames + attackFinder.framesBeforeAttack();
        attackStage = AttackStage::handingOver;
        return;
    }

    const auto before = attackFinder.framesBeforeAttack();
    releasedFrames += before;
    attackFinder.release (before);

    if (inputFrames > maxAttackSearchFrames)
        finishAttack();
}

int64_t RubberBandPitchEngine::chooseHandover() const noexcept
{
    // Agreement at a point: the normalised cross-correlation of the input and the stretcher's
    // output over the cross-fade that would start there, times the ratio of their energies, so
    // that the fade neither cancels the body nor drops into a dip of the stretcher's output. The
    // sums slide along with the point.
    const auto earliest = attackFrame + timing.earliestFrames;
    double product = 0.0, inputEnergy = 0.0, stretchedEnergy = 0.0;

    const auto slide = [&] (int64_t frame, double sign)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            const auto in = (double) inputHead[(size_t) c][(size_t) frame];
            const auto stretched = (double) stretchedHead[(size_t) c][(size_t) frame];
            product += sign * in * stretched;
            inputEnergy += sign * in * in;
            stretchedEnergy += sign * stretched * stretched;
        }
    };

    for (int i = 0; i < timing.fadeFrames; ++i)
        slide (earliest + i, 1.0);

    auto best = earliest;
    auto bestAgreement = -2.0;

    for (auto start = earliest; start <= earliest + timing.searchFrames; ++start)
    {
        if (start > earliest)
        {
            slide (start - 1, -1.0);
            slide (start + timing.fadeFrames - 1, 1.0);
        }

        const auto norm = std::sqrt (std::max (0.0, inputEnergy) * std::max (0.0, stretchedEnergy));
        auto agreement = norm > 1.0e-12 ? product / norm : 0.0;

        if (agreement > 0.0)
            agreement *= std::min (inputEnergy, stretchedEnergy) / std::max (inputEnergy, stretchedEnergy);

        if (agreement > bestAgreement)
        {
            bestAgreement = agreement;
            best = start;
        }
        else if (bestAgreement >= goodAgreement)
        {
            break;
        }
    }

    return best;
}

float RubberBandPitchEngine::attackSample (int channel, int64_t frame) const noexcept
{
    const auto in = inputHead[(size_t) channel][(size_t) frame];

    if (handoverFrame < 0 || frame < handoverFrame)
        return in;

    const auto stretched = stretchedHead[(size_t) channel][(size_t) frame];
    const auto x = (double) (frame - handoverFrame + 1) / (double) (timing.fadeFrames + 1);
    const auto toStretched = (float) (0.5 - 0.5 * std::cos (pi * x));
    return in + toStretched * (stretched - in);
}

void RubberBandPitchEngine::emitDecidedFrames() noexcept
{
    if (attackStage == AttackStage::done)
        return;

    // Output stays the hold behind the stretcher's from the sound's start to the end of the
    // attack, so the voice never waits for more input at the hand-over than at the start.
    const auto behindStretched = stretchedFrames - attackHoldFrames();
    auto limit = std::min (releasedFrames, behindStretched);

    if (attackStage == AttackStage::handingOver)
    {
        const auto latestEnd = attackFrame + attackHoldFrames();

        if (handoverFrame < 0 && stretchedFrames >= latestEnd)
            handoverFrame = chooseHandover();

        limit = handoverFrame < 0 ? std::min (attackFrame + timing.earliestFrames, behindStretched)
                                  : handoverFrame + timing.fadeFrames;
    }

    while (emittedFrames < limit)
    {
        const auto frames = (int) std::min ((int64_t) maxProcessFrames, limit - emittedFrames);

        for (int c = 0; c < channelCount; ++c)
        {
            auto& out = mixed[(size_t) c];

            for (int i = 0; i < frames; ++i)
                out[(size_t) i] = attackSample (c, emittedFrames + i);

            queue.append (c, out.data(), frames);
        }

        emittedFrames += frames;
    }

    if (handoverFrame >= 0 && emittedFrames >= handoverFrame + timing.fadeFrames)
        finishAttack();
}

void RubberBandPitchEngine::finishAttack() noexcept
{
    attackStage = AttackStage::done;

    if (stretchedFrames > emittedFrames)
    {
        for (int c = 0; c < channelCount; ++c)
            queue.append (c, stretchedHead[(size_t) c].data() + emittedFrames, (int) (stretchedFrames - emittedFrames));

        emittedFrames = stretchedFrames;
    }
}
