/*
 * Alternates calls on the borrowed GranularStretcher: input goes in, a grain starts when one is
 * due, and output is read up to the next; audio in flight stays in the stretcher, so a block may
 * end mid-grain.
 */
#include "GranularStream.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

namespace granular
{
Stream::Stream (GranularStretcher& stretcherToUse, int maxFramesPerCall, int channels) :
    stretcher (stretcherToUse),
    maxInputFrames (std::max (0, maxFramesPerCall)),
    numChannels (std::clamp (channels, 0, stretcherToUse.getNumChannels()))
{
}

int Stream::process (const float* const* input, float* const* output, int inputFrames, double outputFrames, double pitch)
{
    juce::ScopedNoDenormals noDenormals;

    jassert (inputFrames <= maxInputFrames);
    inputFrames = std::clamp (inputFrames, 0, maxInputFrames);
    // Zero, negative, infinite or NaN requests give no output; 480.5 rounds to 481.
    const auto framesToWrite = outputFrames > 0.0 && std::isfinite (outputFrames) ? (int) std::lround (outputFrames) : 0;
    const auto inputPerOutputFrame = framesToWrite > 0 ? (double) inputFrames / framesToWrite : 0.0;
    // Taken before this call writes, so grain positions continue the stretcher's running input
    // count.
    const auto firstInputFrame = (double) stretcher.getInputFramesWritten();

    int inputDone = 0, outputDone = 0;

    // Hands over the input that the output up to outputFrame plays, so grains read nothing unwritten.
    const auto writeInputUpTo = [&] (int outputFrame)
    {
        // Rounded up: with 441 frames in and 480 out, 256 outputs need 235.2, so 236.
        const auto needed = std::min (inputFrames, (int) std::ceil (outputFrame * inputPerOutputFrame));

        if (needed > inputDone)
        {
            stretcher.writeInput (input, numChannels, inputDone, needed - inputDone);
            inputDone = needed;
        }
    };

    while (outputDone < framesToWrite)
    {
        if (stretcher.getFramesBeforeNextGrain() == 0)
        {
            writeInputUpTo (outputDone);
            stretcher.startGrain (firstInputFrame + outputDone * inputPerOutputFrame, inputPerOutputFrame, pitch);
        }

        // Stops where the next grain is due, since readOutput mixes only grains already started.
        const auto frames = std::min (stretcher.getFramesBeforeNextGrain(), framesToWrite - outputDone);
        writeInputUpTo (outputDone + frames);
        stretcher.readOutput (output, numChannels, outputDone, frames);
        outputDone += frames;
    }

    // When no output is asked for, the whole block enters the history here.
    stretcher.writeInput (input, numChannels, inputDone, inputFrames - inputDone);
    return framesToWrite;
}
} // namespace granular
