#pragma once

#include <juce_core/juce_core.h>

/** The pitch engines a layer can play through, as stored in a layer's parameters. */
enum PitchEngineType : int
{
    rubberBandEngine = 0,
    signalsmithEngine = 1,
    soundTouchEngine = 2,
    bungeeEngine = 3
};

constexpr int numPitchEngineTypes = 4;
constexpr int defaultPitchEngineType = signalsmithEngine;

/** The name shown for an engine type, or an empty string for a value outside the list. */
[[nodiscard]] inline juce::String pitchEngineName (int type)
{
    static const char* const names[] = { "RubberBand", "SignalSmith", "SoundTouch", "Bungee" };
    return juce::isPositiveAndBelow (type, numPitchEngineTypes) ? juce::String (names[type]) : juce::String();
}
