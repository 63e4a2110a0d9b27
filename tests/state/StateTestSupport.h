#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/ThudcraftAudioProcessor.h"

/** Helpers shared by the state and preset tests. */
namespace statetest
{
/** Every sample of two WAV files, compared exactly; a message naming the first difference, or
    empty when they are identical. */
juce::String compareWavFiles (const juce::File& a, const juce::File& b);

/** The largest magnitude in a WAV file, or -1 when it cannot be read. */
float peakOf (const juce::File& file);

/** A processor prepared the way the command-line renderer prepares one. */
void prepare (ThudcraftAudioProcessor& processor, double rate = 44100.0, int blockSize = 512);

/** Writes text to a file, creating its folder; fails the test when it cannot. */
juce::File writeText (const juce::File& file, const juce::String& text);
/** Creates the folder a file will go into and returns the file. */
juce::File makeParent (const juce::File& file);
} // namespace statetest
