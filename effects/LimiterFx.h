#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "EffectParamInfo.h"
#include "IEffect.h"

/** A zero-latency brick-wall peak limiter: the threshold is a ceiling that no output sample
    passes, and a signal below it is not touched (no make-up gain).

    Algorithm: a gain computer on the sample peak of both channels (linked, so the stereo image
    stays put). Each sample needs the gain min (1, ceiling / peak); the gain drops to that at
    once (instant attack), holds the smallest gain any sample of the last min (release, 10 ms)
    needed (a sliding-window minimum, so a low kick keeps one gain from one peak of its wave to
    the next instead of being re-shaped in between), and then returns towards 1 along a one-pole
    curve with the release time, never faster and never with a jump. The ceiling sits 0.01 dB
    below the threshold, so float rounding cannot pass the threshold and a sustained signal at a
    0 dB threshold never gives runs of full-scale samples. A threshold change glides over 5 ms
    (in dB), and every sample keeps under the glided ceiling. */
class LimiterFx final : public IEffect
{
public:
    /** Holds the default settings, ready to run at 44.1 kHz until prepared. */
    LimiterFx();

    /** Sizes the hold window for this rate, sets the release and hold lengths, and resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Returns the gain to 1, empties the hold window and puts the ceiling at the threshold
        without a glide. */
    void reset() override;

    /** Limits the first one or two channels in place, with one gain for both. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept override;

    /** Sets a LimiterParam (threshold in dB, release in ms) clamped to its row's range. A value
        that is not a number is ignored. */
    void setParameter (int index, float value) override;

private:
    /** The gain for a sample whose larger channel magnitude is peak. */
    double nextGain (float peak) noexcept;

    /** The smallest of the gains required by the last holdSamples samples, this one included. */
    double heldGain (double required) noexcept;

    void updateReleaseAndHold();

    static constexpr double defaultSampleRateHz = 44100.0;
    static constexpr int defaultMaxBlockSize = 512;

    double sampleRateHz = defaultSampleRateHz;
    float thresholdDb = effectParamDefault (LimiterParam::thresholdDb);
    float releaseMs = effectParamDefault (LimiterParam::releaseMs);

    // Per sample, the gain reduction (1 - gain) is multiplied by this while releasing.
    double releaseCoefficient = 0.0;
    int holdSamples = 1;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> ceiling;
    double gain = 1.0;

    // The hold window: a ring of increasing gains with the sample each was required at (the
    // monotonic-queue sliding minimum).
    std::vector<double> windowGains;
    std::vector<std::int64_t> windowSamples;
    size_t windowFirst = 0, windowCount = 0;
    std::int64_t sampleIndex = 0;
};
