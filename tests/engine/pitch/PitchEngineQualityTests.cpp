#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "KickQuality.h"
#include "support/TestAudio.h"

/** What the pitch engines do to kicks, measured on the generated kicks through a layer: each
    shifted render is compared with the same layer played unshifted. */
namespace
{
constexpr double rate = 44100.0;
constexpr double shifts[] = { -12.0, -5.0, 7.0, 12.0 };

/** One layer holding a kick, played once through an engine at a shift, for the kick's length
    and 0.3 s more unless told how long. */
quality::KickMeasures renderKick (const juce::AudioBuffer<float>& kick, int engineType, double semitones, double seconds = 0.0)
{
    // A rig preparing only what the note needs, as an offline render does, when only the start counts.
    test::Rig rig (rate, 128, seconds > 0.0 && test::Rig::preparedOnDemand);
    rig.load (0, kick, rate);
    rig.layer (0).params.pitchEngine = engineType;
    rig.layer (0).params.pitch = (float) semitones;
    rig.layer (0).params.envelope.releaseMs = 2000.0f;
    rig.noteOn();
    const auto out = rig.renderSeconds (seconds > 0.0 ? seconds : kick.getNumSamples() / rate + 0.3);
    return quality::measure (out.getReadPointer (0), out.getNumSamples(), rate);
}

/** The mean frequency of a tone's fundamental near aroundHz in one channel, in successive
    windows from fromSeconds to toSeconds: the advance of the analytic signal's phase over each
    window, its harmonics first faded out by a smooth low-pass from 1.3 to 1.8 times aroundHz.
    Exact for a clean tone of any pitch, even one with under two periods in a window; the
    caller keeps the windows clear of the sound's ends, where the low-pass rings. */
std::vector<double> windowFrequencies (const juce::AudioBuffer<float>& sound, double fromSeconds, double toSeconds,
                                       double windowSeconds, double aroundHz)
{
    const auto numSamples = sound.getNumSamples();
    int order = 1;
    while ((1 << order) < numSamples)
        ++order;
    const auto size = 1 << order;

    std::vector<std::complex<float>> time ((size_t) size), spectrum ((size_t) size);
    for (int i = 0; i < numSamples; ++i)
        time[(size_t) i] = sound.getSample (0, i);

    juce::dsp::FFT fft (order);
    fft.perform (time.data(), spectrum.data(), false);
    const auto passHz = 1.3 * aroundHz, stopHz = 1.8 * aroundHz;
    for (int k = 0; k < size; ++k)
    {
        const auto hz = k * rate / size;
        const auto fade = hz <= passHz ? 1.0
                          : hz >= stopHz
                              ? 0.0
                              : 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (hz - passHz) / (stopHz - passHz));
        // The analytic signal: negative frequencies removed, positive ones doubled.
        spectrum[(size_t) k] *= k > 0 && k < size / 2 ? (float) (2.0 * fade) : 0.0f;
    }
    fft.perform (spectrum.data(), time.data(), true);

    std::vector<double> frequencies;
    const auto window = (int) std::lround (windowSeconds * rate);
    for (auto start = (int) std::lround (fromSeconds * rate); start + window <= (int) std::lround (toSeconds * rate);
         start += window)
    {
        double turns = 0.0;
        for (int i = start + 1; i <= start + window; ++i)
            turns += std::arg (time[(size_t) i] * std::conj (time[(size_t) i - 1]));
        frequencies.push_back (turns / juce::MathConstants<double>::twoPi / windowSeconds);
    }
    return frequencies;
}

/** Calls check with every generated kick's change at every shift through an engine. */
template <typename Check>
void forEveryKickAndShift (int engineType, Check&& check)
{
    for (const auto& shape : quality::generatedKicks())
    {
        const auto kick = quality::generateKick (shape, rate);
        const auto original = renderKick (kick, engineType, 0.0);

        for (const auto shift : shifts)
        {
            SCOPED_TRACE (juce::String (shape.name) + " at " + juce::String (shift) + " semitones");
            check (quality::compare (original, renderKick (kick, engineType, shift), shift));
        }
    }
}

TEST (PitchEngineQuality, TheSpectralEngineKeepsAttacksClean)
{
    // Smear and pre-echo of the unshifted kicks are a fraction of a millisecond and below -100 dB.
    // A frame of the spectral engine spans 120 ms, which would smear onsets over about 40 ms; the
    // onset gate and the phase reset at the onset keep the smear under half a millisecond, and
    // 2 ms is still well under what a listener hears as a softened hit.
    forEveryKickAndShift (spectralEngine,
                          [] (const quality::Change& change)
                          {
                              EXPECT_LE (change.smearMs, 2.0);
                              EXPECT_LE (change.preEchoDb, -40.0);
                              EXPECT_LE (std::abs (change.onsetShiftMs), 1.0);
                              EXPECT_LE (std::abs (change.tailCents), 5.0);
                              EXPECT_LE (change.peakDb, 0.5);
                          });
}

TEST (PitchEngineQuality, TheGranularEngineLinesUpWithTheOtherLayers)
{
    // Its grains used to start the kick 22 to 28 ms late, and early or late by up to half a grain
    // depending on where the onset fell among them.
    forEveryKickAndShift (granularEngine,
                          [] (const quality::Change& change)
                          {
                              EXPECT_LE (std::abs (change.onsetShiftMs), 1.0);
                              EXPECT_LE (std::abs (change.peakDb), 1.0);
                              EXPECT_LE (change.preEchoDb, -35.0);
                          });
}

TEST (PitchEngineQuality, TheGranularEngineStartsAKickWithASoftLeadInOnTime)
{
    // A soft pre-click a few ms before the body, a fade-in, or a noise floor ahead of the hit used
    // to be played at the pitch ratio from its first sound: an octave down, the hit came as much
    // later as the lead-in was long (a flam against the unshifted layers), an octave up half as
    // much earlier.
    enum class LeadIn
    {
        preClick, // at -30 dB, then quiet
        fadeIn,   // the body rising from -60 dB
        noise     // at -55 dB
    };
    struct Case
    {
        const char* name;
        double leadInMs;
        LeadIn kind;
    };
    const Case cases[] = {
        { "pre-click 4 ms ahead", 4.0, LeadIn::preClick },
        { "fade-in over 10 ms", 10.0, LeadIn::fadeIn },
        { "noise floor 12 ms ahead", 12.0, LeadIn::noise },
    };
    // The onset and what follows it; the tail is not looked at.
    constexpr double renderSeconds = 0.2;
    constexpr double leadSeconds = 0.05;
    constexpr float preClickLevel = 0.03f;
    constexpr int preClickFrames = 20;
    constexpr double fadeFromDb = -60.0;
    constexpr float noiseLevel = 0.0018f;

    for (const auto& c : cases)
    {
        const auto body = quality::generateKick (quality::generatedKicks()[0], rate, leadSeconds + c.leadInMs / 1000.0);
        auto kick = body;
        const auto lead = (int) std::lround (leadSeconds * rate);
        const auto leadIn = (int) std::lround (c.leadInMs / 1000.0 * rate);

        juce::Random random (7);
        for (int channel = 0; channel < kick.getNumChannels(); ++channel)
            if (c.kind == LeadIn::noise)
                for (int i = 0; i < leadIn; ++i)
                    kick.setSample (channel, lead + i, noiseLevel * (2.0f * random.nextFloat() - 1.0f));
            else if (c.kind == LeadIn::fadeIn)
                // The body begins at the lead-in's start and rises from -60 dB to full over it.
                for (int i = 0; i < kick.getNumSamples() - lead - leadIn; ++i)
                {
                    const auto gain = i < leadIn ? std::pow (10.0, fadeFromDb / 20.0 * (1.0 - (double) i / leadIn)) : 1.0;
                    kick.setSample (channel, lead + i, (float) (gain * body.getSample (channel, lead + leadIn + i)));
                }
            else
                for (int i = 0; i < preClickFrames; ++i)
                    kick.setSample (channel, lead + i, preClickLevel * (1.0f - (float) i / preClickFrames));

        const auto original = renderKick (kick, granularEngine, 0.0, renderSeconds);
        for (const auto shift : shifts)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (shift) + " semitones");
            // The same millisecond as the kicks without a lead-in are held to.
            EXPECT_LE (
                std::abs (
                    quality::compare (original, renderKick (kick, granularEngine, shift, renderSeconds), shift).onsetShiftMs),
                1.0);
        }
    }
}

TEST (PitchEngineQuality, TheGranularEngineHoldsALowTailSteadyAnOctaveDown)
{
    // Every 100 ms of a clean low tail, shifted down an octave, reads the shifted pitch within a
    // few cents; a wrong grain alignment moves a window by tens of cents. A tail below 31 Hz used
    // to miss its phase in the search (270 cents off), a driven, square-ish one to slip along its
    // flat tops (65 cents off); both still wobble by up to 10 to 20 cents.
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> sound;
        double tailHz, centsAllowed;
    };
    // A tone under a decay, driven through tanh (0 = a sine).
    const auto decayingTone = [] (double toneHz, double drive)
    {
        constexpr double decaySeconds = 0.6, leadSeconds = 0.05;
        // Longer than the render, so that it does not end inside what is measured.
        juce::AudioBuffer<float> tone (2, (int) std::lround (2.1 * rate));
        tone.clear();
        for (int i = 0; i < (int) std::lround (2.0 * rate); ++i)
        {
            const auto x = std::sin (juce::MathConstants<double>::twoPi * toneHz * i / rate);
            const auto shaped = drive > 0.0 ? std::tanh (drive * x) / std::tanh (drive) : x;
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample (channel, (int) std::lround (leadSeconds * rate) + i,
                                (float) (0.8 * shaped * std::exp (-i / rate / decaySeconds)));
        }
        return tone;
    };
    const quality::KickShape deep{ "deep", 120.0, 35.0, 0.06, 0.4, 1.5, 0.1 };
    const std::vector<Case> cases{
        { "40 Hz under a decay", decayingTone (40.0, 0.0), 40.0, 5.0 },
        { "a kick gliding to 35 Hz", quality::generateKick (deep, rate), deep.endHz, 5.0 },
        { "38 Hz driven square-ish", decayingTone (38.0, 3.0), 38.0, 5.0 },
        { "30 Hz driven square-ish", decayingTone (30.0, 3.0), 30.0, 10.0 },
        { "30 Hz", decayingTone (30.0, 0.0), 30.0, 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::Rig rig (rate, 128);
        rig.load (0, c.sound, rate);
        rig.layer (0).params.pitchEngine = granularEngine;
        rig.layer (0).params.pitch = -12.0f;
        rig.layer (0).params.envelope.releaseMs = 2000.0f;
        rig.noteOn();
        const auto out = rig.renderSeconds (1.7);
        const auto expectedHz = c.tailHz / 2.0;
        for (const auto hz : windowFrequencies (out, 0.2, 1.0, 0.1, expectedHz))
            EXPECT_LE (std::abs (test::cents (hz, expectedHz)), c.centsAllowed);
    }
}

TEST (PitchEngineQuality, EveryEngineShiftsByThreeOctavesAndHoldsLargerShiftsThere)
{
    // Key tracking from a root of C3 (note 60) reaches shifts beyond the pitch knob's range.
    struct Case
    {
        double toneHz;
        int note;
        double expectedHz;
    };
    const Case cases[] = {
        { 110.0, 96, 880.0 },
        { 110.0, 108, 880.0 },
        { 880.0, 24, 110.0 },
        { 880.0, 20, 110.0 },
    };

    for (const auto engineType : { spectralEngine, granularEngine })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (pitchEngineName (engineType) + " " + juce::String (c.toneHz) + " Hz at note " + juce::String (c.note));
            test::Rig rig (rate, 128);
            rig.load (0, test::sine (c.toneHz, 2.0, rate, 0.5f, 2), rate);
            rig.layer (0).params.keyTrack = true;
            rig.layer (0).params.rootNote = 60;
            rig.layer (0).params.pitchEngine = engineType;
            rig.noteOn (c.note);
            const auto out = rig.renderSeconds (1.2);
            const auto measured = test::zeroCrossingFrequency (out, 0, (int) (0.4 * rate), (int) (0.6 * rate), rate);
            EXPECT_LT (std::abs (test::cents (measured, c.expectedHz)), 5.0);
        }
}
} // namespace
