/*
 * Pitch-shifts audio with a real-time Rubber Band stretcher whose time ratio stays at 1, so the
 * length is kept. push() feeds the library and straight away drains whatever is ready into a queue
 * with one lane per channel; available() and retrieve() look only at that queue. prepare() has to
 * come first: until it has made the stretcher, input and pitch changes are ignored.
 */
#include "RubberBandPitchEngine.h"

#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace
{
// The library is told this limit in prepare() and push() does not split its input, so a block must
// not be longer.
constexpr int maxProcessFrames = 4096;
constexpr int reservedQueueFrames = 4 * (int) ChannelFifo::compactThreshold;

// The faster engine with its default crisp transients detunes steady tones by up to a quarter
// tone; mixed transients keep attacks crisp above the low end and the pitch exact.
constexpr RubberBand::RubberBandStretcher::Options stretcherOptions =
    RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionPitchHighConsistency
    | RubberBand::RubberBandStretcher::OptionChannelsTogether | RubberBand::RubberBandStretcher::OptionTransientsMixed;

// Stops the build if the chosen flags or their values in the library change.
static_assert (stretcherOptions == 0x14000101);
} // namespace

RubberBandPitchEngine::RubberBandPitchEngine() = default;
RubberBandPitchEngine::~RubberBandPitchEngine() = default;

void RubberBandPitchEngine::prepare (double sampleRate, int numChannels)
{
    channelCount = std::max (0, numChannels);
    // Has to equal the pitch scale given to the new stretcher, or setPitchSemitones() could skip a
    // change the library has not seen.
    pitchScale = 1.0;
    stretcher = std::make_unique<RubberBand::RubberBandStretcher> ((size_t) sampleRate, (size_t) channelCount, stretcherOptions,
                                                                   1.0, 1.0);
    stretcher->setMaxProcessSize (maxProcessFrames);

    queue.setNumChannels (channelCount);
    queue.reserve (reservedQueueFrames);
    work.assign ((size_t) channelCount, std::vector<float> (maxProcessFrames));
    workPointers.assign ((size_t) channelCount, nullptr);
}

void RubberBandPitchEngine::reset()
{
    // pitchScale is left alone because Rubber Band's reset keeps its time and pitch ratios.
    if (stretcher != nullptr)
        stretcher->reset();

    queue.clear();
}

void RubberBandPitchEngine::setPitchSemitones (float semitones)
{
    // Twelve semitones double the frequency: +12 gives 2.0, -12 gives 0.5 and 0 gives exactly 1.0.
    const auto scale = std::pow (2.0, semitones / 12.0);

    // The voice sets the pitch every block: only a real change reaches the library.
    if (stretcher == nullptr || scale == pitchScale)
        return;

    pitchScale = scale;
    stretcher->setPitchScale (scale);
}

void RubberBandPitchEngine::push (const float* const* input, int numFrames)
{
    if (stretcher == nullptr || numFrames < 1)
        return;

    stretcher->process (input, (size_t) numFrames, false);
    drain();
}

void RubberBandPitchEngine::drain()
{
    for (;;)
    {
        const auto ready = stretcher->available();

        if (ready < 1)
            return;

        for (size_t c = 0; c < work.size(); ++c)
        {
            // Stays within the memory from prepare() up to maxProcessFrames; a larger count
            // reallocates, which is why the pointer is fetched again after each assign.
            work[c].assign ((size_t) ready, 0.0f);
            workPointers[c] = work[c].data();
        }

        const auto got = (int) stretcher->retrieve (workPointers.data(), (size_t) ready);

        // Without this exit the loop would spin forever if frames were reported ready but none
        // came out.
        if (got == 0)
            return;

        for (int c = 0; c < channelCount; ++c)
            queue.append (c, work[(size_t) c].data(), got);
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
