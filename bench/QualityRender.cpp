/*
 * Shifts a kick file either through one layer of the processor or through a command-line tool, and
 * returns the audio for measuring. Each renderLayer call builds its own processor, so settings do
 * not leak between renders. The names from availableTools are the ones runTool compares against,
 * so both must change together: a name it does not recognise runs sox.
 */
#include "QualityRender.h"

#include <cmath>
#include <stdexcept>

#include "../engine/KickParamInfo.h"
#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "QualityAudio.h"

namespace pitchbench
{
namespace
{
constexpr int blockSize = 128;
constexpr int renderNote = 60;
constexpr float releaseMs = 2000.0f;
constexpr int toolTimeoutMs = 120000;

// Asks a shell, since command is built into it; a failed start or a ten-second timeout also counts
// as absent.
bool onPath (const char* program)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray{ "sh", "-c", juce::String ("command -v ") + program }, 0)
           && which.waitForProcessToFinish (10000) && which.getExitCode() == 0;
}
} // namespace

juce::AudioBuffer<float> renderLayer (const juce::File& file, int engine, double semitones, double rate)
{
    ThudcraftAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    auto& layer = processor.layer (0);
    if (!layer.loadSample (file, processor.getFormatManager()))
        throw std::runtime_error ("cannot load " + file.getFullPathName().toStdString());
    layer.params.keyTrack = false;
    layer.params.pitchEngine = engine;
    layer.params.pitch = (float) semitones;
    layer.params.envelope.attackMs = (float) KickParamTable::shortestAttackMs;
    layer.params.envelope.releaseMs = releaseMs;
    return KickRenderer (processor, blockSize).renderNote (renderNote);
}

std::vector<std::string> availableTools()
{
    std::vector<std::string> tools;
    if (onPath ("rubberband"))
        tools.insert (tools.end(), { "rubberband R2 real-time", "rubberband R3" });
    if (onPath ("soundstretch"))
        tools.push_back ("soundstretch");
    if (onPath ("sox"))
        tools.push_back ("sox");
    return tools;
}

juce::AudioBuffer<float> runTool (const std::string& tool, const juce::File& file, double semitones, double rate,
                                  const juce::File& work)
{
    const auto out = work.getChildFile ("tool-output.wav");
    // Runs share this path, so without the delete a tool that wrote nothing yet exited with 0
    // would have the previous result read as its own.
    out.deleteFile();
    const auto in = file.getFullPathName();
    // Only sox needs the ratio, as the others take semitones: +12 becomes a speed of 2, which
    // moves pitch and length together, and the rate effect then brings the file back to the render
    // rate.
    const auto ratio = std::exp2 (semitones / 12.0);
    juce::StringArray args;
    if (tool == "rubberband R2 real-time")
        args = { "rubberband", "--realtime", "--pitch", juce::String (semitones), in, out.getFullPathName() };
    else if (tool == "rubberband R3")
        args = { "rubberband", "--fine", "--pitch", juce::String (semitones), in, out.getFullPathName() };
    else if (tool == "soundstretch")
        args = { "soundstretch", in, out.getFullPathName(), "-pitch=" + juce::String (semitones) };
    else
        args = { "sox", in, out.getFullPathName(), "speed", juce::String (ratio, 6), "rate", juce::String ((int) rate) };

    juce::ChildProcess process;
    // The 0 leaves the tool's output uncaptured, so it cannot stall on a full pipe. A failed
    // start, a two-minute timeout or a non-zero exit gives an empty buffer, which shiftKicks
    // skips.
    if (!process.start (args, 0) || !process.waitForProcessToFinish (toolTimeoutMs) || process.getExitCode() != 0)
        return {};
    double fileRate = 0.0;
    return readFile (out, fileRate);
}
} // namespace pitchbench
