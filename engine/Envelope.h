#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "EnvelopeParams.h"

/** A layer's five-stage envelope (attack, decay, sustain, release, tail), each stage a curved
    ramp between two levels, plus a straight fade to silence for note-offs.

    The parameters belong to the layer and are read live: shapes and biases at every sample,
    levels and times at each stage start. Runs on the audio thread, except fitToSample.
*/
class Envelope
{
public:
    enum Stage : int
    {
        idle = 0,
        attack,
        decay,
        sustain,
        release,
        tail,
        fade
    };

    explicit Envelope (EnvelopeParams& paramsToUse) noexcept : params (paramsToUse) {}

    /** Sets the rate that stage times are counted in; a rate that is not positive means 44100. */
    void prepare (double sampleRate) noexcept;

    /** Starts the attack from the current level. The sustain ends at sustainEndMs and the tail at
        effectiveEndMs, both in ms from the sample's beginning. */
    void start (float sustainEndMs, float effectiveEndMs, float sampleStartMs) noexcept;

    /** Fades from the current level to silence over fadeMs; does nothing when idle. */
    void releaseFade (float fadeMs) noexcept;

    /** The next output level; call once per sounding output sample. */
    float next() noexcept;

    /** Forces the envelope idle at level 0. */
    void reset() noexcept;

    [[nodiscard]] bool isIdle() const noexcept { return stage == idle; }
    [[nodiscard]] int getStage() const noexcept { return stage; }
    [[nodiscard]] float getLevel() const noexcept { return level; }
    [[nodiscard]] double getRate() const noexcept { return envelopeRate; }

    /** Fits the envelope to a newly loaded sample: full level after a 0.1 ms attack up to the
        sample's audible end (the last 10 ms frame within 40 dB of the loudest), so that only the
        tail fades it out. Returns the sustain marker, in ms, that goes with the fit. */
    static float fitToSample (EnvelopeParams& params, const juce::AudioBuffer<float>& sample, double fileRate,
                              float sampleStartMs);

    /** The sample's audible end in ms, as used by fitToSample. */
    [[nodiscard]] static double audibleEndMs (const juce::AudioBuffer<float>& sample, double fileRate);

private:
    void enterStage (int newStage, float fromLevel, float toLevel, float timeMs) noexcept;
    void advanceStage() noexcept;
    [[nodiscard]] double lengthInSamples (float timeMs) const noexcept;

    EnvelopeParams& params;
    int stage = idle;
    double envelopeRate = 44100.0;
    double counter = 0.0;
    double stageLength = 1.0;
    float startLevel = 0.0f;
    float targetLevel = 0.0f;
    float level = 0.0f;
};
