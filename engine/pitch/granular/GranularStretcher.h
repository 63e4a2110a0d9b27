#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace granular
{
/** Frames per second of the audio going in and of the audio coming out. */
struct SampleRates
{
    int input;
    int output;
};

/** The granular engine: a time-domain pitch shifter built from overlapping windowed grains.

    Input is appended to a history ring (one per channel, plus a mono sum used for alignment).
    Every hop of output frames a new grain starts: it reads the history at the pitch ratio (input
    frames per output frame) and is shaped by a periodic Hann window. Below ratio 1 the input is read
    by cubic interpolation; above it through a windowed-sinc lowpass scaled to the ratio, so that
    what would exceed the output's Nyquist frequency is removed rather than folded back.
    With the default hop of a quarter grain, four grains overlap and their windows sum to a
    constant, so a steady input keeps its level. Grains are rendered as the output is read, so a
    grain only needs the input it plays by the time it plays it.

    Each grain is centred on the input position that the output should play at that moment, a fixed
    delay behind what has been written, so the read point never drifts from the write point
    whatever the pitch, and duration is unchanged. Within a search window around that centre the
    grain start is then moved to where the input best matches the continuation of the previous
    grain (WSOLA): a normalised cross-correlation of the mono sum on a decimated grid, then a climb
    at full resolution to the top of the peak found and a parabola to place it between frames.
    Successive grains are thereby in phase, which keeps tones at their exact shifted pitch and free
    of grain-rate beating. The search spans a period of 20 Hz, so a kick's lowest tail finds its
    phase; below ratio 1 the comparison also takes in what the previous grain played before its
    continuation, so that it spans enough of such a tail's period to tell its phases apart.

    A kick's attack would come out of grains read at the pitch ratio slowed down or sped up, and a
    quiet lead-in before the hit (a fade-in, a soft pre-click) would move the hit by the same
    factor. So a sharp onset after quiet starts a transient: the hit is found (the first frame at
    -20 dB of the loudest in the lookahead after the onset), and from the onset until shortly after
    the hit the output plays the input itself, at its own pitch and exactly one latency late; then
    it crossfades into the grains, which are all placed to play the handover frame at the same
    moment, so the two agree in phase there and the grains that follow align to them as usual.

    The latency is the search radius plus half a grain (1230 frames, 28 ms, at 44.1 kHz).

    The constructor allocates everything; the other functions never allocate and never lock.
*/
class GranularStretcher
{
public:
    /** Allocates everything it will ever need. log2SynthesisHopAdjust 0 = the default grain hop
        of a quarter grain; -1 halves it (8 overlapping grains), +1 doubles it (2 overlapping grains).
        Values are limited to -2..1. */
    GranularStretcher (SampleRates rates, int numChannels, int log2SynthesisHopAdjust);

    [[nodiscard]] SampleRates getSampleRates() const noexcept { return rates; }
    [[nodiscard]] int getNumChannels() const noexcept { return (int) history.size(); }

    /** Forgets all audio in flight: the same state as a newly built GranularStretcher, without allocating. */
    void reset() noexcept;

    /** Output frames covered by one grain. */
    [[nodiscard]] int getGrainFrames() const noexcept { return grainFrames; }

    /** Output frames between the starts of successive grains. */
    [[nodiscard]] int getHopFrames() const noexcept { return hopFrames; }

    /** Output frames from an input frame to the output frame that plays it, at unchanged duration
        and pitch ratios up to 2. Higher ratios play a little later so grains never read unwritten input. */
    [[nodiscard]] int getLatencyFrames() const noexcept;

    /** The same at a pitch ratio (limited to 0.125..8), at unchanged duration. */
    [[nodiscard]] int getLatencyFrames (double pitch) const noexcept;

    /** Appends numFrames frames, from startFrame on, of the first numInputChannels channels to the
        input history; channels beyond those get silence. */
    void writeInput (const float* const* input, int numInputChannels, int startFrame, int numFrames) noexcept;

    /** Input frames written since construction. */
    [[nodiscard]] int64_t getInputFramesWritten() const noexcept { return inputFramesWritten; }

    /** Output frames that can be read before the next grain must be started. */
    [[nodiscard]] int getFramesBeforeNextGrain() const noexcept { return (int) (nextGrainOutputFrame - outputFramesRead); }

    /** Starts the next grain at the current output frame.
        inputPosition is the input frame (counted from construction, may be fractional) that the
        output plays now, before latency; inputFramesPerOutputFrame is how fast the input is expected
        to arrive per output frame (1 at unchanged duration and equal rates); pitch is the pitch ratio
        (2 = an octave up), limited to 0.125..8. */
    void startGrain (double inputPosition, double inputFramesPerOutputFrame, double pitch) noexcept;

    /** Renders the next numFrames output frames (at most getFramesBeforeNextGrain()) into the first
        numOutputChannels channels of output, from startFrame on. The input up to where these frames
        have got to (the last grain's inputPosition, plus inputFramesPerOutputFrame per frame since)
        must be written first; a grain that would read further holds at the newest frame written. */
    void readOutput (float* const* output, int numOutputChannels, int startFrame, int numFrames) noexcept;

private:
    struct Grain
    {
        double start = 0.0;
        double ratio = 1.0;
        int64_t outputStart = 0;
        bool playing = false;
        double inputPosition = 0.0; // the input frame the output played when the grain started
        int latency = 0;            // output frames from an input frame to where it plays, at the grain's ratio
        double speed = 1.0;         // input frames expected per output frame
    };

    /** The output plays the input itself from start to handover, then fades over to the grains. */
    struct Transient
    {
        Grain passthrough;          // reads the input at its own pitch; playing while the transient lasts
        double handoverFrame = 0.0; // the input frame the grains play at the handover
        int64_t fadeInStart = 0, muteStart = 0, handover = 0, end = 0; // output frames
        int64_t earlierHandover = 0, earlierEnd = 0;                   // the fade of the transient before, still sounding
    };

    /** Follows how long the input has been quiet and how loud its last milliseconds were; a frame
        that breaks a long enough quiet, or rises 20 dB above those milliseconds, is an onset, and
        the lookahead after it, once written, is searched for the hit. */
    void noteOnset (int64_t frame, float loudest) noexcept;

    /** The first frame from the onset on that reaches -20 dB of the loudest frame of the lookahead. */
    [[nodiscard]] int64_t findHit (int64_t onset) const noexcept;

    /** Plans the transient over a hit: where the output plays the input itself and where it hands
        over to the grains; moves every playing grain to the handover. */
    void startTransient (int64_t onset, int64_t hit) noexcept;

    /** Places a grain so that it plays the transient's handover frame when the output reaches it. */
    void lockToHandover (Grain& grain) const noexcept;

    /** The share of the output the transient plays at an output frame (the grains play the rest). */
    [[nodiscard]] float transientWeight (int64_t outputFrame) const noexcept;

    [[nodiscard]] double alignedGrainStart (const Grain& previous, double nominalStart, double ratio) noexcept;
    [[nodiscard]] float correlationScore (int64_t base, int64_t offset, int length, int stride) const noexcept;
    /** Adds numFrames frames of a grain, from the output frame given on, each scaled by its gain. */
    void addGrain (const Grain& grain, int64_t firstOutputFrame, const float* gains, float* const* output, int numOutputChannels,
                   int startFrame, int numFrames) noexcept;

    SampleRates rates;
    int grainFrames = 0, hopFrames = 0, searchFrames = 0, searchBehindFrames = 0, correlationFrames = 0,
        pastCorrelationFrames = 0;
    double inputRateRatio = 1.0;
    double centreDelayFrames = 0.0;
    float overlapGain = 1.0f;

    std::vector<float> window, sincTable, kernel;
    std::vector<std::vector<float>> history;
    std::vector<float> monoHistory;
    int64_t historyMask = 0;
    int64_t inputFramesWritten = 0;

    std::vector<Grain> grains;
    int64_t grainsStarted = 0;
    int64_t outputFramesRead = 0, nextGrainOutputFrame = 0;

    std::vector<float> referenceSamples;
    std::vector<int> referenceOffsets;

    std::vector<float> transientWeights, grainGains;
    Transient transient;

    float onsetFloor = 0.0f;
    int64_t minQuietFrames = 1, quietFrames = 0;
    int64_t pendingOnset = -1;
    int hitLookaheadFrames = 1, holdFrames = 1, crossfadeFrames = 1, fadeInFrames = 1;
    std::array<float, 5> chunkPeaks{}; // the loudest frame of each of the last milliseconds
    int64_t chunksDone = 0;
    int levelChunkFrames = 1, chunkFill = 0;
    float chunkLoudest = 0.0f, recentLoudest = 0.0f;
};
} // namespace granular
