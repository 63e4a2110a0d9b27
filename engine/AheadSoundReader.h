#pragma once

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>

/** A voice's way through a sound rendered ahead. At the pitch the sound was rendered for it copies
    the sound frame for frame; at another pitch it reads the sound varispeed by the pitch ratio that
    remains (4th-order Lagrange interpolation, juce::Interpolators::Lagrange), so that a note finds
    its pitch at the cost of a copy when only a sound of a nearby pitch is held. Varispeed moves
    time with pitch: a sound read 2 semitones up runs 12% faster. Measured against the engine's own render at the new pitch (a
   decaying 110 Hz kick rendered 7 semitones up), a note read 2 semitones off keeps its tail's pitch to the cent and its level
    within 0.5 dB, and ends 12% early or late; further off the time change grows (7 semitones: a
    third shorter, 1.5 dB quieter), so a note that far from any sound held starts its engine. */
class AheadSoundReader
{
public:
    /** The furthest a sound is read away from the pitch it was rendered for. */
    static constexpr float maxVarispeedSemitones = 2.0f;

    /** Whether a sound rendered at soundSemitones can play at wantedSemitones. */
    [[nodiscard]] static bool canReach (float soundSemitones, float wantedSemitones) noexcept;

    /** Starts reading a sound rendered at soundSemitones from a frame (its first by default), at
        wantedSemitones. */
    void start (const juce::AudioBuffer<float>& sound, float soundSemitones, float wantedSemitones, int firstFrame = 0) noexcept;

    /** Follows a pitch change while the sound plays; from then on the sound is read varispeed. */
    void follow (const juce::AudioBuffer<float>& sound, float wantedSemitones) noexcept;

    /** Reads up to maxFrames frames of a sound's first soundFrames frames into both output
        channels; returns how many it read: fewer once the sound runs out. */
    int read (const juce::AudioBuffer<float>& sound, int soundFrames, float* const* output, int maxFrames) noexcept;

    /** How far into the sound the reader stands, in the sound's frames. */
    [[nodiscard]] int framesRead() const noexcept { return nextFrame; }

    /** Whether the sound is read varispeed rather than copied. */
    [[nodiscard]] bool isVarispeed() const noexcept { return varispeed; }

private:
    void beginVarispeed (const juce::AudioBuffer<float>& sound) noexcept;
    [[nodiscard]] static double ratioFor (float semitones) noexcept;

    static constexpr int latencyFrames = (int) juce::Interpolators::Lagrange::getBaseLatency();

    std::array<juce::Interpolators::Lagrange, 2> interpolators;
    float renderedSemitones = 0.0f;
    double ratio = 1.0;
    int nextFrame = 0;
    bool varispeed = false;
};
