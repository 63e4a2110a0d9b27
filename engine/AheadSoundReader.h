#pragma once

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>

/** How a sound rendered under one Pogo is read for another: over its first spanFrames frames
    (the sample's span from start to end marker, in host frames) the frame t of the note
    stands at spanFrames * (t / spanFrames)^exponent of the sound; after that frame for frame. */
struct AheadSoundWarp
{
    double spanFrames = 0.0;
    double exponent = 1.0;
};

/** A voice's way through a sound rendered ahead. At the pitch the sound was rendered for it copies
    the sound frame for frame; at another pitch it reads the sound varispeed by the pitch ratio that
    remains (4th-order Lagrange interpolation, juce::Interpolators::Lagrange), so that a note finds
    its pitch at the cost of a copy when only a sound of a nearby pitch is held. Varispeed moves
    time with pitch: a sound read 2 semitones up runs 12% faster. Measured against the engine's own render at the new pitch (a
   decaying 110 Hz kick rendered 7 semitones up), a note read 2 semitones off keeps its tail's pitch to the cent and its level
    within 0.5 dB, and ends 12% early or late; further off the time change grows (7 semitones: a
    third shorter, 1.5 dB quieter), so a note that far from any sound held starts its engine.

    A sound rendered under another Pogo warp is read along the warp's time map instead: Pogo reads
    the sample at start + span * x^power (power = 4^-pogo, x the share of the span travelled), so
    the sound rendered at pogo p0 stands, at the share x of the span, where the one at p1 stands
    at x^(power1 / power0); the sound is read there (4-point Lagrange interpolation at each
    frame's place), which bends its local speed, and so its pitch, as the engine's would. */
class AheadSoundReader
{
public:
    /** The furthest a sound is read away from the pitch it was rendered for. */
    static constexpr float maxVarispeedSemitones = 2.0f;

    /** The furthest a sound is read away from the Pogo it was rendered for. Measured against the
        engine's render (the falling kick above, Pogo moved by 0.1): the tail's pitch within 1 cent,
        the attack's within 21, level within 0.3 dB, the length to the frame; moved by 0.2 the
        attack is 40 cents off and the level 0.75 dB, by 0.4 the attack 56 cents and the tail 8. */
    static constexpr float maxPogoDifference = 0.1f;

    /** How a sound rendered under one Pogo is read for another (AheadSoundWarp). */
    using Warp = AheadSoundWarp;

    /** The warp that reads a sound rendered at soundPogo for wantedPogo over a span. */
    [[nodiscard]] static Warp warpFor (float soundPogo, float wantedPogo, double spanFrames) noexcept;

    /** Whether a sound rendered at soundSemitones can play at wantedSemitones. */
    [[nodiscard]] static bool canReach (float soundSemitones, float wantedSemitones) noexcept;

    /** Whether a sound rendered at soundPogo can play at wantedPogo. */
    [[nodiscard]] static bool canReachPogo (float soundPogo, float wantedPogo) noexcept;

    /** Starts reading a sound rendered at soundSemitones from a frame of the note (its first by
        default), at wantedSemitones, along a warp (none by default). */
    void start (const juce::AudioBuffer<float>& sound, float soundSemitones, float wantedSemitones, int firstFrame = 0,
                Warp warp = {}) noexcept;

    /** Follows a pitch or warp change while the sound plays; from then on the sound is read
        varispeed, or along the warp. */
    void follow (const juce::AudioBuffer<float>& sound, float wantedSemitones, Warp warp = {}) noexcept;

    /** Reads up to maxFrames frames of a sound's first soundFrames frames into both output
        channels; returns how many it read: fewer once the sound runs out. */
    int read (const juce::AudioBuffer<float>& sound, int soundFrames, float* const* output, int maxFrames) noexcept;

    /** How far into the note the reader stands, in the sound's frames unwarped. */
    [[nodiscard]] int framesRead() const noexcept { return warped ? (int) noteFrame : nextFrame; }

    /** Whether the sound is read varispeed rather than copied. */
    [[nodiscard]] bool isVarispeed() const noexcept { return varispeed || warped; }

    /** Whether the sound is read along a warp's time map. */
    [[nodiscard]] bool isWarped() const noexcept { return warped; }

private:
    void beginVarispeed (const juce::AudioBuffer<float>& sound) noexcept;
    int readWarped (const juce::AudioBuffer<float>& sound, int soundFrames, float* const* output, int maxFrames) noexcept;
    [[nodiscard]] double soundFrameAt (double frameOfNote) const noexcept;
    [[nodiscard]] static double ratioFor (float semitones) noexcept;

    static constexpr int latencyFrames = (int) juce::Interpolators::Lagrange::getBaseLatency();

    std::array<juce::Interpolators::Lagrange, 2> interpolators;
    float renderedSemitones = 0.0f;
    double ratio = 1.0;
    int nextFrame = 0;
    bool varispeed = false;
    Warp timeMap;
    double noteFrame = 0.0; // along a warp: the frame of the note, unwarped, that the reader reads next
    bool warped = false;
};
