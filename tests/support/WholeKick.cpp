/*
 * Gives a caller's Rig a repeatable four-layer kick, computed without any randomness. A loop
 * synthesises one sweep per layer, loads it through the rig and offsets that layer's parameters by
 * its index; effects and master settings follow. No note is queued and nothing is rendered, so the
 * caller does both afterwards.
 */
#include "WholeKick.h"

#include "effects/EffectType.h"

namespace test
{
namespace
{
/** A sweep from startHz down to endHz over seconds, with a click at the start. */
juce::AudioBuffer<float> sweep (double startHz, double endHz, double seconds, double rate)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    double phase = 0.0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / (double) audio.getNumSamples();
        // Accumulating phase keeps the wave continuous while the frequency changes at each sample.
        phase += juce::MathConstants<double>::twoPi * (startHz + (endHz - startHz) * t) / rate;
        // The fade limits the sine to 0.6, so with the 0.3 click over the first 20 samples the
        // peak stays below 0.9.
        const auto value = (float) (0.6 * std::sin (phase) * (1.0 - t) + (i < 20 ? 0.3 : 0.0));
        audio.setSample (0, i, value);
        // The quieter right channel makes swapped or merged channels detectable.
        audio.setSample (1, i, 0.8f * value);
    }

    return audio;
}
} // namespace

void setUpWholeKick (Rig& rig)
{
    const auto rate = rig.hostRate;
    const int engines[] = { rubberBandEngine, spectralEngine, soundTouchEngine, granularEngine };

    // The bound must match the length of engines.
    for (int i = 0; i < 4; ++i)
    {
        // Start frequencies are 400, 200, 133.3 and 100 Hz, lasting 60, 80, 100 and 120 ms.
        rig.load (i, sweep (400.0 / (i + 1), 60.0, 0.06 + 0.02 * i, rate), rate);
        // The reference matters: edits to a copy would never reach the layer.
        auto& params = rig.layer (i).params;
        params.pitchEngine = engines[i];
        params.pitch = 2.0f + (float) i;
        params.fine = 7.0f;
        params.gainDb = -3.0f + (float) i;
        params.pan = 0.2f * (float) (i - 2);
        params.phase = i == 2;
        params.delayMs = 3.0f * (float) i;
        params.sampleStartMs = 2.0f;
        params.envelope.decayMs = 20.0f + 5.0f * (float) i;
        params.envelope.sustainLevel = 0.6f;
    }

    rig.layer (0).chain.setSlotType (0, delayEffect);
    rig.layer (0).chain.setSlotParameter (0, 0, 40.0f);
    rig.layer (1).chain.setSlotType (0, distortionEffect);
    rig.layer (2).chain.setSlotType (0, filterEffect);
    rig.layer (3).chain.setSlotType (0, compressorEffect);

    auto& processor = rig.processor;
    processor.masterFxChain().setSlotType (0, reverbEffect);
    processor.masterFxChain().setSlotType (1, limiterEffect);
    processor.masterParams().volumeDb = -2.0f;
    processor.masterParams().pitchSemi = 1.0f;
    processor.masterParams().pan = 0.1f;
    processor.masterParams().pogoAmount = 0.05f;
    processor.masterParams().stretchRatio = 1.25f;
    processor.masterParams().stretchSplitMs = 60.0f;
    processor.bassDuck().duckDepth = 0.3f;
    processor.interruptFade() = 40.0f;
}
} // namespace test
