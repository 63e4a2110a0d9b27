#pragma once

#include <juce_core/juce_core.h>

/** The pitch engines a layer can play through, as stored in a layer's parameters. The numbers
    are stored in presets and host states: they never change. */
enum PitchEngineType : int
{
    rubberBandEngine = 0,
    spectralEngine = 1,
    soundTouchEngine = 2,
    granularEngine = 3
};

constexpr int numPitchEngineTypes = 4;
constexpr int defaultPitchEngineType = spectralEngine;

/** The name shown for an engine type, or an empty string for a value outside the list. */
[[nodiscard]] inline juce::String pitchEngineName (int type)
{
    static const char* const names[] = { "RubberBand", "Spectral", "SoundTouch", "Granular" };
    return juce::isPositiveAndBelow (type, numPitchEngineTypes) ? juce::String (names[type]) : juce::String();
}

/** One line on what an engine type is and what it is good at, from the measures in the README
    (kicks and tones shifted by -12 to +12 semitones), or an empty string for a value outside the list. */
[[nodiscard]] inline juce::String pitchEngineDescription (int type)
{
    static const char* const descriptions[] = {
        "The Rubber Band library's finer engine: the tail in tune within 6 cents at every shift, "
        "at 7 to 22 times the CPU of the other engines.",
        "The in-house phase vocoder (the default): the cheapest at every shift, and the only engine "
        "that shifts the attack along with the body, in place.",
        "The SoundTouch library (splices, then resampling): the attack's envelope closest to the "
        "original shifting up, but the tail strays most an octave down (16 cents).",
        "The in-house granular engine (WSOLA grains): the hit plays as it came in and the tail "
        "stays within 6 cents; as cheap as Spectral shifting down, half as fast shifting up.",
    };
    return juce::isPositiveAndBelow (type, numPitchEngineTypes) ? juce::String (descriptions[type]) : juce::String();
}
