#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "effects/ChangeRamp.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int fftOrder = 16;
constexpr int fftFrames = 1 << fftOrder; // 1.49 s at 44.1 kHz
constexpr int windowStart = (int) (0.1 * rate);
constexpr int rampStart = (int) (0.25 * rate);
constexpr int moveFrames = (int) rate; // the moves last 1 s
constexpr int stepAt = 8192;           // a block boundary at every block size tested
constexpr double toneHz = 200.0;

/** A MIDI message and the absolute sample it plays at. */
struct TimedMessage
{
    int position;
    juce::MidiMessage message;
};

/** Plays a rig's processor for numSamples in its blocks: each message in the block that holds
    it, at its own sample, and atBlockStart (host automation) before every block. */
juce::AudioBuffer<float> play (test::Rig& rig, int numSamples, const std::vector<TimedMessage>& messages,
                               const std::function<void (int)>& atBlockStart)
{
    juce::AudioBuffer<float> out (2, numSamples);
    juce::AudioBuffer<float> block (2, rig.blockSize);

    for (int start = 0; start < numSamples; start += rig.blockSize)
    {
        const auto n = std::min (rig.blockSize, numSamples - start);
        block.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;

        for (const auto& m : messages)
            if (m.position >= start && m.position < start + n)
                midi.addEvent (m.message, m.position - start);

        if (atBlockStart)
            atBlockStart (start);

        rig.processor.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }

    return out;
}

/** How far along a 1 s move starting at rampStart a sample is, 0..1. */
float moveProgress (int position)
{
    return juce::jlimit (0.0f, 1.0f, (float) (position - rampStart) / (float) moveFrames);
}

/** The energy above cutoffHz relative to the whole, in dB, of fftFrames samples of a channel
    from windowStart under a Hann window. */
double energyAboveDb (const juce::AudioBuffer<float>& audio, int channel, double cutoffHz)
{
    std::vector<float> data ((size_t) fftFrames * 2, 0.0f);
    std::copy_n (audio.getReadPointer (channel, windowStart), fftFrames, data.begin());
    juce::dsp::WindowingFunction<float> (fftFrames, juce::dsp::WindowingFunction<float>::hann, false)
        .multiplyWithWindowingTable (data.data(), fftFrames);
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data(), true);

    const auto firstAbove = (int) std::ceil (cutoffHz * fftFrames / rate);
    double above = 0.0, total = 0.0;

    for (int bin = 0; bin <= fftFrames / 2; ++bin)
    {
        const auto power = (double) data[(size_t) bin] * data[(size_t) bin];
        total += power;
        above += bin >= firstAbove ? power : 0.0;
    }

    return test::decibels (std::sqrt (above / total));
}

/** The largest change between two neighbouring samples of a channel in [start, start + length). */
float largestJump (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    float largest = 0.0f;

    for (int i = start + 1; i < start + length; ++i)
        largest = std::max (largest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));

    return largest;
}

/** A rig whose "Transient" layer holds a steady sound, at full level from its first sample to
    its end: the sound's level is the product of the gains that follow it. It prepares engines
    and effects as they are first needed: call prepare() again after choosing an effect. */
struct SteadyRig : test::Rig
{
    SteadyRig (int blocks, const juce::AudioBuffer<float>& sound, double hostRateToUse = rate) :
        test::Rig (hostRateToUse, blocks, preparedOnDemand)
    {
        load (0, sound, hostRate);
        auto& envelope = layer (0).params.envelope;
        envelope.attackMs = 0.0f;
        envelope.decayLevel = 1.0f;
        envelope.sustainLevel = 1.0f;
        envelope.attackLevel = 1.0f;
    }

    void prepare() { processor.prepareToPlay (hostRate, blockSize); }
};

KickHostParameter& layerParameter (test::Rig& rig, LayerParamId param)
{
    return *rig.processor.getHostParameters().find (param, 0);
}

void automate (KickHostParameter& parameter, float value)
{
    parameter.setValue (parameter.convertTo0to1 (value));
}

/** A move of a value, played on a steady tone. */
struct RampCase
{
    const char* name;
    int blockSize;
    std::function<std::vector<TimedMessage>()> messages;
    std::function<void (test::Rig&, int blockStart)> atBlockStart;
};

/** A controller at from before the note, then moving one step at a time to to over 1 s. */
std::vector<TimedMessage> controllerRamp (int controller, int from, int to)
{
    std::vector<TimedMessage> messages{ { 0, juce::MidiMessage::controllerEvent (1, controller, from) } };
    const auto steps = std::abs (to - from);

    for (int k = 1; k <= steps; ++k)
        messages.push_back ({ rampStart + (int) ((double) k / steps * moveFrames),
                              juce::MidiMessage::controllerEvent (1, controller, from + (to > from ? k : -k)) });

    return messages;
}

// A steady 200 Hz tone that a value follows over 1 s puts energy above 1 kHz only where the
// value's path bends or jumps: with nothing moving the measure reads -137 dB (the float floor),
// a value that jumps at each controller or block -49 to -65 dB. -90 dB lies between, and
// allows for the bends a ramp must take when the host moves a value once per 2048 samples.
TEST (SmoothedChanges, MovesOnASteadyToneLeaveNoEnergyAbove1Khz)
{
    constexpr double limitDb = -90.0;

    const auto gainRamp = [] (test::Rig& rig, int blockStart)
    { automate (layerParameter (rig, LayerParamId::gainDb), 10.0f - 20.0f * moveProgress (blockStart)); };

    std::vector<RampCase> cases = {
        { "nothing moves", 512, [] { return std::vector<TimedMessage>{}; }, {} },
        { "CC 7 from 127 to 20", 512, [] { return controllerRamp (7, 127, 20); }, {} },
        { "CC 10 from 0 to 127", 512, [] { return controllerRamp (10, 0, 127); }, {} },
    };

    for (int blockSize : { 64, 512, 2048 })
        cases.push_back (
            { "layer gain automated from +10 to -10 dB", blockSize, [] { return std::vector<TimedMessage>{}; }, gainRamp });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.name << ", blocks of " << c.blockSize);
        SteadyRig rig (c.blockSize, test::sine (toneHz, 3.0, rate, 0.5f, 2));
        auto messages = c.messages();
        messages.push_back ({ 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) }); // after any controller at 0

        const auto out = play (rig, windowStart + fftFrames, messages,
                               c.atBlockStart ? [&] (int start) { c.atBlockStart (rig, start); } : std::function<void (int)>{});

        for (int channel : { 0, 1 })
        {
            const auto db = energyAboveDb (out, channel, 1000.0);
            EXPECT_LT (db, limitDb) << "channel " << channel;
        }
    }
}

/** Makes slot 0 of a chain a one-bit bitcrusher, whose wet signal of a constant 0.3 is 0: the
    chain's output then reads (1 - mix) x 0.3. */
void makeOneBit (FxChain& chain)
{
    chain.setSlotType (0, bitcrusherEffect);
    chain.setSlotParameter (0, 0, 1.0f);
}

/** How much steeper than a straight line in amplitude the steepest sample of a ramp in dB is,
    for a fall or rise of the given dB: a ramp of d dB over n samples changes the amplitude by
    at most a x ln(10)/20 x d/n per sample at its loud end a. */
float dbRampSteepness (float db)
{
    return db * std::log (10.0f) / 20.0f / (1.0f - std::pow (10.0f, -db / 20.0f));
}

/** A value that jumps once, at stepAt, on a steady constant of 0.3. */
struct StepCase
{
    const char* name;
    std::function<void (test::Rig&)> setUp;
    std::function<void (test::Rig&)> step; // applied before the block that starts at stepAt
    std::vector<TimedMessage> messages;
    float steepness; // of the ramp, relative to a straight line in amplitude
};

// A step of a value becomes a ramp over changeRampSeconds: no sample moves by more than the
// ramp's steepest step (a straight ramp moves by change / rampFrames each sample; 2% for the
// float arithmetic of the ramp), the ramp ends on time, and it is the same at every block size.
TEST (SmoothedChanges, AStepRampsOverAFixedTimeAtEveryBlockSize)
{
    const auto cc = [] (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); };
    const std::vector<StepCase> cases = {
        { "layer gain 0 to -10 dB (host)",
          {},
          [] (test::Rig& rig) { automate (layerParameter (rig, LayerParamId::gainDb), -10.0f); },
          {},
          dbRampSteepness (10.0f) },
        { "layer pan 0 to +1 (host)",
          {},
          [] (test::Rig& rig) { automate (layerParameter (rig, LayerParamId::pan), 1.0f); },
          {},
          1.0f },
        { "output volume +10 to -30 dB (CC 7)",
          [] (test::Rig& rig) { rig.processor.masterParams().volumeDb = 10.0f; },
          {},
          { { stepAt, cc (7, 0) } },
          dbRampSteepness (40.0f) },
        { "master pan 0 to -1 (CC 10)", {}, {}, { { stepAt, cc (10, 0) } }, 1.0f },
        { "master pan -1 to +1 (host)",
          [] (test::Rig& rig) { rig.processor.masterParams().pan = -1.0f; },
          [] (test::Rig& rig) { automate (*rig.processor.getHostParameters().find (MasterParamId::pan), 1.0f); },
          {},
          2.0f }, // from side to side, each channel moves over half the ramp
        { "layer slot mix 1 to 0.2",
          [] (test::Rig& rig) { makeOneBit (rig.layer (0).chain); },
          [] (test::Rig& rig) { rig.layer (0).chain.setSlotMix (0, 0.2f); },
          {},
          1.0f },
        { "master slot mix 0 to 1",
          [] (test::Rig& rig)
          {
              makeOneBit (rig.processor.masterFxChain());
              rig.processor.masterFxChain().setSlotMix (0, 0.0f);
          },
          [] (test::Rig& rig) { rig.processor.masterFxChain().setSlotMix (0, 1.0f); },
          {},
          1.0f },
    };

    const auto length = stepAt + 4096;

    for (const auto& c : cases)
        for (double hostRate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (::testing::Message() << c.name << " at " << hostRate << " Hz");
            const auto rampFrames = (int) (changeRampSeconds * hostRate);
            const auto settled = stepAt + 2 * rampFrames;
            juce::AudioBuffer<float> first;

            for (int blockSize : { 64, 512, 2048 })
            {
                SCOPED_TRACE (::testing::Message() << "blocks of " << blockSize);
                SteadyRig rig (blockSize, test::constant (0.3f, 1.0, hostRate, 2), hostRate);

                if (c.setUp)
                    c.setUp (rig);

                rig.prepare();

                auto messages = c.messages;
                messages.insert (messages.begin(), { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) });
                const auto out = play (rig, length, messages,
                                       [&] (int start)
                                       {
                                           if (start == stepAt && c.step)
                                               c.step (rig);
                                       });

                for (int channel : { 0, 1 })
                {
                    const auto change = std::abs (out.getSample (channel, settled) - out.getSample (channel, stepAt - 1));
                    const auto jump = largestJump (out, channel, stepAt - 64, settled - stepAt + 64);
                    const auto limit = c.steepness * change / (float) rampFrames * 1.02f;

                    EXPECT_LE (jump, limit + 1.0e-7f) << "channel " << channel << ", change " << change;
                    // ... and the value has arrived once the ramp's time is over.
                    EXPECT_EQ (out.getSample (channel, stepAt + rampFrames), out.getSample (channel, length - 1))
                        << "channel " << channel;
                }

                EXPECT_GT (std::max (std::abs (out.getSample (0, length - 1) - out.getSample (0, stepAt - 1)),
                                     std::abs (out.getSample (1, length - 1) - out.getSample (1, stepAt - 1))),
                           0.1f);

                if (first.getNumSamples() == 0)
                    first = out;
                else
                    EXPECT_TRUE (test::identical (out, first));
            }
        }
}

/** A change made while the kick is at rest. */
struct RestCase
{
    const char* name;
    std::function<void (test::Rig&)> change;
};

// What a note hears after a change made at rest (a knob turned, a preset loaded) is the new
// value from its first sample: the same, sample for sample, as on a rig that had the value when
// it was prepared, with no ramp from the old one.
TEST (SmoothedChanges, ANoteFromRestHearsValuesChangedAtRestAtOnce)
{
    const auto setLayer = [] (test::Rig& rig)
    {
        rig.layer (0).params.gainDb = -6.0f;
        rig.layer (0).params.pan = 0.3f;
    };
    const auto setMaster = [] (test::Rig& rig)
    {
        rig.processor.masterParams().volumeDb = -3.0f;
        rig.processor.masterParams().pan = -0.4f;
    };
    const auto setMixes = [] (test::Rig& rig)
    {
        rig.layer (0).chain.setSlotMix (0, 0.5f);
        rig.processor.masterFxChain().setSlotMix (0, 0.25f);
    };
    const RestCase cases[] = {
        { "layer gain and pan", setLayer },
        { "output volume and master pan", setMaster },
        { "slot mixes", setMixes },
        { "a whole kick loaded",
          [&] (test::Rig& rig)
          {
              SteadyRig other (64, test::constant (0.3f, 0.2, rate, 2));
              makeOneBit (other.layer (0).chain);
              makeOneBit (other.processor.masterFxChain());
              other.prepare();
              setLayer (other);
              setMaster (other);
              setMixes (other);
              auto kick = other.processor.kick();
              kick.layers[0].sample = rig.layer (0).sharedSample();
              rig.processor.setKick (kick);
          } },
    };

    const auto noteLength = (int) (0.3 * rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto makeRig = []
        {
            auto rig = std::make_unique<SteadyRig> (64, test::constant (0.3f, 0.2, rate, 2));
            // Both chains start dry, so that every value is heard.
            for (auto* chain : { &rig->layer (0).chain, &rig->processor.masterFxChain() })
            {
                makeOneBit (*chain);
                chain->setSlotMix (0, 0.0f);
            }

            rig->prepare();
            return rig;
        };

        auto expected = makeRig();
        c.change (*expected);
        expected->prepare();
        expected->noteOn();
        const auto wanted = expected->render (noteLength);

        auto changedAtRest = makeRig();
        changedAtRest->noteOn();
        changedAtRest->render (noteLength);
        ASSERT_TRUE (changedAtRest->processor.isSilent());
        c.change (*changedAtRest);
        changedAtRest->noteOn();
        ASSERT_GT (test::peak (wanted, 0), 0.01f);
        EXPECT_TRUE (test::identical (changedAtRest->render (noteLength), wanted));
    }
}

} // namespace
