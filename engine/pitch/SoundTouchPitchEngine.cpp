#include "SoundTouchPitchEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <SoundTouch.h>

namespace
{
constexpr int minReservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;

constexpr double pi = 3.141592653589793238463;
constexpr double maxRatio = 8.0; // three octaves
constexpr double minRatio = 1.0 / maxRatio;

// SoundTouch takes its sequence, seek window and overlap in milliseconds of the rate it is told;
// told a thousand frames a second, it takes them as counts of frames at whatever rate it runs.
constexpr unsigned int framesAsMilliseconds = 1000;

// The lowest tone a kick's tail holds. The search for a splice covers more than two of its
// periods: SoundTouch weighs its candidates down towards the edges of the search, which pulls the
// splice off the tone's phase by a few frames, and a wide search keeps that pull, and the pitch
// error it adds at every splice, small (a search of 1.2 periods left a 55 Hz tone 9 cents flat
// with the short sequences below). A sequence spans several periods where the drift allows it.
constexpr double lowestToneHz = 40.0;
constexpr double seekPeriods = 2.4;
constexpr double sequencePeriods = 3.0;
// Long enough for the splice's correlation to tell the phase of the lowest tone apart.
constexpr double overlapSeconds = 0.01;

// How far the sound may stray over a sequence, from running ahead of its place to behind it (half
// of it either way once the sequences are centred): a short kick's boom, 0.4 s to -60 dB, then
// ends within a few percent of its length.
constexpr double maxDriftSeconds = 0.015;

// How far the stretcher may read ahead of its output, in input time: within the silence a voice
// feeds after its sound (EngineDriver::flushSeconds) with room for the resampler's kernel and a
// chunk, so that the end of the sound comes out before the voice stops.
constexpr double readAheadBudgetSeconds = 0.135;

// Long enough to hold a kick's attack up to its peak past the first audible frame.
constexpr double attackLookaheadSeconds = 0.02;

// The attack goes out as it came in for this long from its first frame, past the peak of a kick's
// envelope (2 to 5 ms in), and the output then crossfades into the shifted sound over the
// handover, which starts in phase with it.
constexpr double attackSeconds = 0.006;
constexpr double handoverSeconds = 0.002;

double ratioFor (float semitones)
{
    return std::exp2 ((double) semitones / 12.0);
}
} // namespace

SoundTouchPitchEngine::SoundTouchPitchEngine() = default;
SoundTouchPitchEngine::~SoundTouchPitchEngine() = default;

void SoundTouchPitchEngine::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    channelCount = numChannels;
    pitchSemitones = 0.0f;

    // SoundTouch rounds its overlap down to a multiple of eight frames.
    overlapFrames = std::max (16, 8 * (int) (overlapSeconds * sampleRate / 8.0));
    maxDriftFrames = maxDriftSeconds * sampleRate;
    seekFrames = (int) std::lround (seekPeriods / lowestToneHz * sampleRate);
    longestSequenceFrames = (int) std::lround (sequencePeriods / lowestToneHz * sampleRate);
    readAheadBudgetFrames = (int) std::lround (readAheadBudgetSeconds * sampleRate);

    if (soundTouch == nullptr)
        soundTouch = std::make_unique<soundtouch::SoundTouch>();

    soundTouch->setSampleRate (framesAsMilliseconds);
    soundTouch->setChannels ((unsigned int) numChannels); // throws for a count outside 1..16

    // At rate 1 SoundTouch's anti-alias filter, cut off at the Nyquist frequency, passes everything
    // and only costs a convolution; the resampler removes what would fold back.
    soundTouch->setSetting (SETTING_USE_AA_FILTER, 0);
    soundTouch->setSetting (SETTING_USE_QUICKSEEK, 0);
    soundTouch->setSetting (SETTING_OVERLAP_MS, overlapFrames);
    soundTouch->setRate (1.0);
    soundTouch->setPitch (1.0);

    interleavedInput.assign ((size_t) (chunkFrames * channelCount), 0.0f);
    interleavedOutput.assign ((size_t) (chunkFrames * channelCount), 0.0f);
    stretched.assign ((size_t) channelCount, std::vector<float> ((size_t) chunkFrames, 0.0f));
    resampled.assign ((size_t) channelCount, std::vector<float> ((size_t) chunkFrames, 0.0f));
    stretchedPointers.clear();
    resampledPointers.clear();
    inputPointers.assign ((size_t) channelCount, nullptr);

    for (int c = 0; c < channelCount; ++c)
    {
        stretchedPointers.push_back (stretched[(size_t) c].data());
        resampledPointers.push_back (resampled[(size_t) c].data());
    }

    resampler.prepare (channelCount, minRatio, maxRatio, chunkFrames);
    queue.setNumChannels (channelCount);
    attack.prepare (channelCount, (int) std::lround (attackLookaheadSeconds * sampleRate), chunkFrames);
    attackFrames = std::max (1, (int) std::lround (attackSeconds * sampleRate));
    handoverFrames = std::max (1, (int) std::lround (handoverSeconds * sampleRate));
    handover.assign ((size_t) channelCount, std::vector<float> ((size_t) handoverFrames, 0.0f));

    int64_t largestReadAhead = 0;

    for (const auto first : { true, false })
    {
        firstSequencePending = first;

        for (int semitone = -(int) maxShiftSemitones; semitone <= (int) maxShiftSemitones; ++semitone)
            largestReadAhead = std::max (largestReadAhead, readAheadFrames (ratioFor ((float) semitone)));
    }

    latencyFrames = (int) largestReadAhead;
    const auto largestQueue = fillQueuesToCapacity();
    queue.reserve (std::max (minReservedQueueFrames, (int) (2 * largestQueue) + 2 * latencyFrames));
    reset();
}

void SoundTouchPitchEngine::applyRatio (double ratio)
{
    const auto tempo = 1.0 / ratio;
    // At the fastest tempos even the shortest sequence and the whole search would read further
    // ahead than the budget allows: the search is narrowed to fit.
    const auto seek =
        std::clamp (readAheadBudgetFrames - overlapFrames - (int) std::ceil (tempo * (overlapFrames + 1)) - 1, 1, seekFrames);
    const auto sequence = sequenceFrames (tempo, seek);
    const auto first = firstSequencePending ? firstSequenceFor (tempo, sequence, seek) : FirstSequence{ sequence, tempo };

    soundTouch->setSetting (SETTING_SEQUENCE_MS, first.frames);
    soundTouch->setSetting (SETTING_SEEKWINDOW_MS, firstSequencePending ? 1 : seek);
    soundTouch->setTempo (first.tempo);
    resampler.setRatio (ratio);
    appliedRatio = ratio;
    sequenceHopFrames = tempo * (sequence - overlapFrames);
}

SoundTouchPitchEngine::FirstSequence SoundTouchPitchEngine::firstSequenceFor (double tempo, int sequence, int seek) const
{
    // The first sequence is copied as it is, without a search: it gives the search's frames to the
    // sequence. SoundTouch skips tempo × (first sequence - 2 × overlap) frames after it, less half
    // its search (one frame): the first sequence's tempo moves where the second reads from by the
    // centring, and every later sequence with it. Moving them later reads further ahead from then
    // on, so only within the budget.
    const auto readAhead = std::max (tempo * (sequence - overlapFrames) + overlapFrames, (double) sequence) + seek;
    const auto centring = std::min (centringFrames (tempo, sequence, seek), readAheadBudgetFrames - 1 - readAhead);
    FirstSequence first{ sequenceFrames (tempo, 1), tempo };
    const auto tempoFor = [&] (int frames) { return tempo + (centring + 0.5) / (frames - 2 * overlapFrames); };
    first.tempo = tempoFor (first.frames);

    if (first.tempo < 0.5 * tempo)
    {
        // Too short a first sequence to move the second that far back at a positive tempo: a
        // longer one, within the budget.
        first.frames = std::min (readAheadBudgetFrames - 2, 2 * overlapFrames + (int) std::ceil (-centring / (0.5 * tempo)));
        first.tempo = std::max (0.5 * tempo, tempoFor (first.frames));
    }
    else if (first.tempo > tempo)
    {
        const auto fitting = (readAheadBudgetFrames - 2 - overlapFrames) / (double) (first.frames - overlapFrames);
        first.tempo = std::max (tempo, std::min (first.tempo, fitting));
    }

    return first;
}

int SoundTouchPitchEngine::sequenceFrames (double tempo, int seek) const
{
    // SoundTouch waits for max (tempo × (sequence - overlap) + overlap, sequence) + seek window
    // frames before it splices: squeezing the sound (a shift down) shortens the sequences that
    // fit the read-ahead budget.
    const auto fitting = tempo > 1.0 ? overlapFrames + (readAheadBudgetFrames - overlapFrames - seek) / tempo
                                     : (double) (readAheadBudgetFrames - seek);
    // Within a sequence the sound plays at the resampler's speed, running ahead of or behind its
    // place by (1 - tempo) frames a frame; the next splice brings it back. The sequence is kept
    // short enough that the sound strays over no more than maxDriftSeconds.
    const auto drifting = overlapFrames + maxDriftFrames / std::max (1.0e-6, std::abs (1.0 - tempo));
    return std::max (2 * overlapFrames + 1, (int) std::min ({ (double) longestSequenceFrames, fitting, drifting }));
}

double SoundTouchPitchEngine::centringFrames (double tempo, int sequence, int seek) const
{
    // A spliced sequence reads on average half the search window ahead of where the input stands
    // when it starts, and strays by (1 - tempo) × (sequence - overlap) over its length: the second
    // sequence starts that much earlier, so that the sound strays around its place rather than
    // to one side of it. SoundTouch itself skips half the search window, for the first
    // sequence's own search, which is one frame here.
    return -0.5 * seek - 0.5 * (1.0 - tempo) * (sequence - overlapFrames);
}

int64_t SoundTouchPitchEngine::readAheadFrames (double ratio)
{
    applyRatio (ratio);
    // The stretcher waits for SETTING_INITIAL_LATENCY frames before a splice; the resampler needs
    // half its kernel of the stretcher's output beyond each output frame, which plays back 1 / ratio
    // times as long.
    const auto stretcherFrames = (double) soundTouch->getSetting (SETTING_INITIAL_LATENCY);
    const auto resamplerFrames =
        StreamResampler::kernelZeroCrossings / StreamResampler::cutoffPerNyquist * std::max (1.0, ratio) / ratio;
    return (int64_t) std::ceil (stretcherFrames + resamplerFrames) + chunkFrames;
}

int64_t SoundTouchPitchEngine::fillQueuesToCapacity()
{
    // At the lowest ratio SoundTouch holds back the most input just before a splice; a jump to the
    // highest then stretches all of it the furthest in one go. Twice, so that the second jump
    // starts from the middle of a sound rather than its beginning.
    soundTouch->clear();
    resampler.reset();
    queue.clear();
    int64_t largestQueue = 0;
    const std::vector<float> silence ((size_t) ((readAheadBudgetFrames + chunkFrames) * channelCount), 0.0f);

    for (int jump = 0; jump < 2; ++jump)
    {
        applyRatio (minRatio);
        const auto heldBeforeSplice = (unsigned int) soundTouch->getSetting (SETTING_INITIAL_LATENCY) - 2;

        while (soundTouch->numUnprocessedSamples() < heldBeforeSplice)
        {
            const auto missing = heldBeforeSplice - soundTouch->numUnprocessedSamples();
            soundTouch->putSamples (silence.data(), std::min (missing, (unsigned int) chunkFrames));
            drainStretcher();
        }

        applyRatio (maxRatio);
        soundTouch->putSamples (silence.data(), (unsigned int) chunkFrames);
        drainStretcher();
        largestQueue = std::max (largestQueue, (int64_t) queue.framesAvailable());
        queue.clear();
    }

    return largestQueue;
}

void SoundTouchPitchEngine::reset()
{
    firstSequencePending = true;
    attackPending = true;
    attack.reset();

    if (soundTouch != nullptr)
    {
        soundTouch->clear();
        applyRatio (ratioFor (pitchSemitones));
    }

    resampler.reset();
    queue.clear();
    pitchPending = false;
    framesStretched = 0;
    framesSinceAttack = 0;
    framesResampled = 0;
    framesPushed = 0;
    framesRetrieved = 0;
}

void SoundTouchPitchEngine::setPitchSemitones (float semitones)
{
    semitones = std::clamp (semitones, -maxShiftSemitones, maxShiftSemitones);

    // The voice sets the pitch every block: only a real change reaches the library.
    if (soundTouch == nullptr || semitones == pitchSemitones)
        return;

    pitchSemitones = semitones;

    // A pitch that keeps changing takes effect from where its first change was made, not from the
    // latest, or a sweep would never reach the stretcher.
    if (!pitchPending)
    {
        pitchPending = true;
        pitchPendingFrom = framesPushed;
    }
}

void SoundTouchPitchEngine::applyPendingPitch()
{
    if (!pitchPending)
        return;

    // The stretcher's next sequence starts where the input it still holds starts. It takes the new
    // pitch when it is nearer the frame the pitch was set at than the sequence after it would be.
    const auto nextSequenceFrom = framesPushed - (int64_t) soundTouch->numUnprocessedSamples();

    if ((double) nextSequenceFrom < (double) pitchPendingFrom - 0.5 * sequenceHopFrames)
        return;

    pitchPending = false;
    applyRatio (ratioFor (pitchSemitones));
}

void SoundTouchPitchEngine::push (const float* const* input, int numFrames)
{
    if (soundTouch == nullptr || channelCount < 1)
        return;

    // Small pieces keep what SoundTouch produces at once within the queues filled in prepare, and
    // let a new pitch reach the sequence it belongs to.
    for (int start = 0; start < numFrames; start += chunkFrames)
    {
        const auto frames = std::min (chunkFrames, numFrames - start);

        for (int c = 0; c < channelCount; ++c)
            inputPointers[(size_t) c] = input[c] + start;

        if (attackPending)
        {
            holdUntilTheAttack (inputPointers.data(), frames);
        }
        else
        {
            playFromTheAttack (inputPointers.data(), frames);
        }

        framesPushed += frames;
        searchFromTheSecondSequence();
    }
}

void SoundTouchPitchEngine::holdUntilTheAttack (const float* const* input, int numFrames) noexcept
{
    // The quiet frames before the attack, silence or the faint start of the hit, go out as they
    // are; from the attack on, playFromTheAttack.
    attack.hold (input, numFrames);
    const auto before = attack.framesBeforeAttack();

    for (int c = 0; c < channelCount; ++c)
        queue.append (c, attack.heldChannel (c), before);

    if (attack.found())
        startStretcherOnTheAttack();
    else
        attack.release (before);
}

void SoundTouchPitchEngine::startStretcherOnTheAttack() noexcept
{
    attackPending = false;
    pitchPending = false;
    framesSinceAttack = 0;
    applyRatio (ratioFor (pitchSemitones));

    // The resampler's first output frames see nothing before the stretcher's first frame, half a
    // kernel of them: those are made under the attack and dropped. The stretcher starts that
    // far, played at the ratio, ahead of the handover, so that it reaches the handover on the
    // same frame of the sound as the attack: the two cross in phase.
    const auto ratio = appliedRatio;
    const auto reach = StreamResampler::kernelZeroCrossings * std::max (1.0, ratio) / StreamResampler::cutoffPerNyquist;
    const auto leadIn = std::min ((double) attackFrames, std::ceil (reach / ratio));
    droppedFrames = (int) leadIn;
    stretcherLeadInFrames = std::min (attackFrames, (int) std::lround (leadIn * ratio));

    for (auto start = attack.framesBeforeAttack(); start < attack.heldFrames(); start += chunkFrames)
    {
        for (int c = 0; c < channelCount; ++c)
            inputPointers[(size_t) c] = attack.heldChannel (c) + start;

        playFromTheAttack (inputPointers.data(), std::min (chunkFrames, attack.heldFrames() - start));
    }

    attack.release (attack.heldFrames());
}

void SoundTouchPitchEngine::playFromTheAttack (const float* const* input, int numFrames) noexcept
{
    // Frames from the attack on: the attack itself goes to the output as it is, the handover's
    // frames wait to be crossed with the shifted sound, and the stretcher gets everything from its
    // lead-in before the handover on.
    const auto from = framesSinceAttack;
    const auto to = from + numFrames;
    const auto overlapping = [&] (int64_t begin, int64_t end)
    { return std::pair<int, int> ((int) (std::clamp (begin, from, to) - from), (int) (std::clamp (end, from, to) - from)); };

    const auto [attackBegin, attackEnd] = overlapping (0, attackFrames);
    for (int c = 0; c < channelCount; ++c)
        queue.append (c, input[c] + attackBegin, attackEnd - attackBegin);

    const auto [handoverBegin, handoverEnd] = overlapping (attackFrames, attackFrames + handoverFrames);
    for (int c = 0; c < channelCount; ++c)
        std::copy (input[c] + handoverBegin, input[c] + handoverEnd,
                   handover[(size_t) c].begin() + (from + handoverBegin - attackFrames));

    const auto [stretchBegin, stretchEnd] =
        overlapping (attackFrames - stretcherLeadInFrames, std::numeric_limits<int64_t>::max());
    framesSinceAttack = to;

    if (stretchEnd <= stretchBegin)
        return;

    for (int c = 0; c < channelCount; ++c)
        inputPointers[(size_t) c] = input[c] + stretchBegin;

    applyPendingPitch();
    feedStretcher (inputPointers.data(), stretchEnd - stretchBegin);
    drainStretcher();
}

void SoundTouchPitchEngine::searchFromTheSecondSequence()
{
    if (firstSequencePending && framesStretched > 0)
    {
        firstSequencePending = false;
        applyRatio (appliedRatio);
    }
}

void SoundTouchPitchEngine::feedStretcher (const float* const* input, int numFrames) noexcept
{
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < numFrames; ++i)
            interleavedInput[(size_t) (i * channelCount + c)] = input[c][i];

    soundTouch->putSamples (interleavedInput.data(), (unsigned int) numFrames);
}

void SoundTouchPitchEngine::drainStretcher() noexcept
{
    for (;;)
    {
        const auto got = (int) soundTouch->receiveSamples (interleavedOutput.data(), (unsigned int) chunkFrames);

        if (got <= 0)
            return;

        framesStretched += got;

        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < got; ++i)
                stretched[(size_t) c][(size_t) i] = interleavedOutput[(size_t) (i * channelCount + c)];

        // Everything the resampler can make is taken out before its next piece of input goes in,
        // so it always has room for one.
        resampler.write (stretchedPointers.data(), got);

        for (;;)
        {
            const auto made = resampler.read (resampledPointers.data(), chunkFrames);

            if (made == 0)
                break;

            handOver (made);
        }
    }
}

void SoundTouchPitchEngine::handOver (int made) noexcept
{
    // The shifted sound's frames under the attack are dropped; over the handover it fades in, on a
    // raised cosine, as the attack fades out.
    const auto dropped = (int) std::clamp<int64_t> (droppedFrames - framesResampled, 0, made);
    const auto crossed =
        (int) std::clamp<int64_t> (droppedFrames + handoverFrames - framesResampled - dropped, 0, made - dropped);

    for (int i = dropped; i < dropped + crossed; ++i)
    {
        const auto at = (int) (framesResampled + i - droppedFrames);
        const auto shifted = (float) (0.5 - 0.5 * std::cos (pi * (at + 0.5) / handoverFrames));

        for (int c = 0; c < channelCount; ++c)
        {
            auto& sample = resampled[(size_t) c][(size_t) i];
            sample = shifted * sample + (1.0f - shifted) * handover[(size_t) c][(size_t) at];
        }
    }

    for (int c = 0; c < channelCount; ++c)
        queue.append (c, resampled[(size_t) c].data() + dropped, made - dropped);

    framesResampled += made;
}

int SoundTouchPitchEngine::available()
{
    // Output is handed out a fixed distance behind the input, so that it comes in step with it
    // rather than a whole sequence at a time.
    const auto due = framesPushed - latencyFrames - framesRetrieved;
    return (int) std::clamp<int64_t> (due, 0, queue.framesAvailable());
}

int SoundTouchPitchEngine::retrieve (float* const* output, int numFrames)
{
    const auto taken = queue.retrieve (output, std::min (numFrames, available()));
    framesRetrieved += taken;
    return taken;
}

int SoundTouchPitchEngine::getLatencySamples()
{
    return latencyFrames;
}

bool SoundTouchPitchEngine::preroll (const float* const* input, int numFrames)
{
    if (soundTouch == nullptr)
        return false;

    push (input, numFrames);
    return true;
}
