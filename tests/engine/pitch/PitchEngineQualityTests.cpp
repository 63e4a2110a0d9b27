#include <gtest/gtest.h>

#include <cmath>

#include "KickQuality.h"
#include "support/TestAudio.h"

/** What the pitch engines do to kicks, measured on the generated kicks through a layer: each
    shifted render is compared with the same layer played unshifted. */
namespace
{
constexpr double rate = 44100.0;
constexpr double shifts[] = { -12.0, -5.0, 7.0, 12.0 };

/** One layer holding a kick, played once through an engine at a shift. */
quality::KickMeasures renderKick (const juce::AudioBuffer<float>& kick, int engineType, double semitones)
{
    test::Rig rig (rate, 128);
    rig.load (0, kick, rate);
    rig.layer (0).params.pitchEngine = engineType;
    rig.layer (0).params.pitch = (float) semitones;
    rig.layer (0).params.envelope.releaseMs = 2000.0f;
    rig.noteOn();
    const auto out = rig.renderSeconds (kick.getNumSamples() / rate + 0.3);
    return quality::measure (out.getReadPointer (0), out.getNumSamples(), rate);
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
    forEveryKickAndShift (signalsmithEngine,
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
    forEveryKickAndShift (bungeeEngine,
                          [] (const quality::Change& change)
                          {
                              EXPECT_LE (std::abs (change.onsetShiftMs), 1.0);
                              EXPECT_LE (std::abs (change.peakDb), 1.0);
                              EXPECT_LE (change.preEchoDb, -35.0);
                          });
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

    for (const auto engineType : { signalsmithEngine, bungeeEngine })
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
