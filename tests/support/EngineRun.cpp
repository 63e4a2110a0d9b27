/*
 * Feeds audio through a pitch engine block by block and gathers whatever the engine has ready
 * after each block, in varying amounts, into one buffer.
 */
#include "EngineRun.h"

#include <algorithm>

#include "engine/pitch/IPitchEngine.h"

namespace test
{
juce::AudioBuffer<float> runThroughEngine (IPitchEngine& engine, const juce::AudioBuffer<float>& input,
                                           const std::function<void (int)>& beforeChunk)
{
    constexpr int chunk = 256;
    // Room for everything an engine holds back at the largest shift.
    constexpr int heldBackRoom = 16384;
    juce::AudioBuffer<float> output (2, input.getNumSamples() + heldBackRoom);
    output.clear();
    int written = 0;

    // An input of 1000 frames gives chunks starting at 0, 256 and 512; the last 232 frames are not
    // pushed.
    for (int start = 0; start + chunk <= input.getNumSamples(); start += chunk)
    {
        if (beforeChunk)
            beforeChunk (start);

        const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        engine.push (in, chunk);

        float* out[] = { output.getWritePointer (0, written), output.getWritePointer (1, written) };
        written += engine.retrieve (out, std::min (engine.available(), output.getNumSamples() - written));
    }

    // Trims the buffer to the frames really retrieved, keeping their content.
    output.setSize (2, written, true);
    return output;
}
} // namespace test
