#pragma once

#include "GranularStretcher.h"

namespace granular
{
/** Streams audio through a GranularStretcher: any number of input frames in, the asked number of output frames out.

    Within one call the output frames are mapped linearly onto the input frames, so the input
    position each grain plays follows the input written, a fixed latency behind. Input is handed
    to the GranularStretcher as the grains come to need it, and the rest once the output is complete.
*/
class Stream
{
public:
    /** maxInputFrames: the most input frames one process() call may pass. numChannels: the channels
        of input and output, at most the GranularStretcher's. Allocates here only. */
    Stream (GranularStretcher& stretcher, int maxInputFrames, int numChannels);

    /** Consumes inputFrames frames per channel (<= maxInputFrames) and writes round(outputFrames) frames
        per channel, played at the given pitch ratio (2.0 = an octave up; limited to 0.125..8). With
        outputFrames == inputFrames the duration is unchanged (speed 1). Returns the number of frames
        written. Never allocates, never locks. */
    int process (const float* const* input, float* const* output, int inputFrames, double outputFrames, double pitch);

    /** Forgets all audio in flight, as if stream and stretcher were built anew; never allocates. */
    void reset() noexcept { stretcher.reset(); }

    /** Output frames from an input frame to the output frame that plays it at speed 1. */
    [[nodiscard]] int getLatencyFrames() const noexcept { return stretcher.getLatencyFrames(); }

    /** The same at a pitch ratio. */
    [[nodiscard]] int getLatencyFrames (double pitch) const noexcept { return stretcher.getLatencyFrames (pitch); }

private:
    GranularStretcher& stretcher;
    int maxInputFrames;
    int numChannels;
};
} // namespace granular
