#pragma once

/** The shifts the pitch-quality benchmark measures: one layer of the processor through a pitch
    engine, or a command-line tool on the same file. */
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace pitchbench
{
/** The sound of one layer holding a file, shifted through an engine (0 semitones plays it as it
    is). The envelope opens in its shortest attack and key tracking is off, so that only the
    engine shapes the attack. */
[[nodiscard]] juce::AudioBuffer<float> renderLayer (const juce::File& file, int engine, double semitones, double rate);

/** The tools on the PATH of those measured beside the engines: Rubber Band's R2 real-time and R3
    engines, SoundTouch's soundstretch and sox's plain resampling. */
[[nodiscard]] std::vector<std::string> availableTools();

/** A tool's shift of a file, or nothing when the tool fails. */
[[nodiscard]] juce::AudioBuffer<float> runTool (const std::string& tool, const juce::File& file, double semitones, double rate,
                                                const juce::File& work);
} // namespace pitchbench
