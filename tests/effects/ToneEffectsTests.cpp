// The tone effects (distortion, filter, bitcrusher), and the contract every one of the eight
// chain effects keeps: defaults and clamping as the descriptor table says, reset sounds like a
// fresh preparation, finite output, no allocation on the audio thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "effects/BitcrusherFx.h"
#include "effects/CompressorFx.h"
#include "effects/DelayFx.h"
#include "effects/DistortionFx.h"
#include "effects/EffectParamInfo.h"
#include "effects/EffectType.h"
#include "effects/FilterFx.h"
#include "effects/LimiterFx.h"
#include "effects/ReverbFx.h"
#include "effects/TransientShaperFx.h"
#include "support/AllocationCounter.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
using Audio = juce::AudioBuffer<float>;
using test::noise;
using test::silence;

constexpr double rateHz = 44100.0;
constexpr int blockSize = 512;
// 10 * log10 (0.5), which is also the level of an amplitude of 1 / sqrt 2.
constexpr double halfPowerDb = -3.0103;

// maxBlock is open to the caller so that a test can split the same audio differently; the default
// matches the size given to prepare.
Audio render (IEffect& effect, Audio audio, int maxBlock = blockSize)
{
    return test::render (effect, std::move (audio), maxBlock);
}

/** The amplitude of the component at frequency, by projection on a sine and a cosine; exact over
    a window in which the frequency and its double make whole periods. */
double amplitudeAt (const Audio& audio, int channel, double frequency, double rate, int start, int length)
{
    double s = 0.0, c = 0.0;

    for (int i = start; i < start + length; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        s += audio.getSample (channel, i) * std::sin (phase);
        c += audio.getSample (channel, i) * std::cos (phase);
    }

    // Over whole periods a tone of amplitude A sums to A * length / 2 against a reference in phase
    // with it, so doubling and dividing by length gives A back. hypot joins the sine and cosine
    // parts, which makes the phase the effect adds irrelevant.
    return 2.0 * std::hypot (s, c) / length;
}

// One row of the table the contract tests loop over. The two flags excuse an effect from a single
// test each; all the other contract tests run on every row.
struct EffectCase
{
    EffectType type;
    // A plain function pointer rather than an instance: each test builds its own effect, so no
    // state carries over from one check to the next.
    std::unique_ptr<IEffect> (*make)();
    // juce::dsp::Reverb runs a one-channel block through its mono path, unlike its left channel.
    bool monoIsFirstOfStereo = true;
    // A delay without lines passes its input through until prepared.
    bool runsUnprepared = true;
};

// Each instantiation has the same signature whatever the effect class, so its address fits
// EffectCase::make.
template <typename Effect>
std::unique_ptr<IEffect> make()
{
    return std::make_unique<Effect>();
}

// A new effect needs a row here to come under the contract tests. Rows that leave out the flags
// get true for both; the delay gives up only runsUnprepared and the reverb only
// monoIsFirstOfStereo.
const EffectCase allEffects[] = {
    { distortionEffect, make<DistortionFx> },           { filterEffect, make<FilterFx> },
    { bitcrusherEffect, make<BitcrusherFx> },           { compressorEffect, make<CompressorFx> },
    { transientShaperEffect, make<TransientShaperFx> }, { delayEffect, make<DelayFx>, true, false },
    { reverbEffect, make<ReverbFx>, false, true },      { limiterEffect, make<LimiterFx> },
};

enum class Corner
{
    defaults,
    minimum,
    maximum
};

// Paired with a name because the failure trace has to tell which corner was set.
const std::pair<Corner, const char*> corners[] = { { Corner::defaults, "defaults" },
                                                   { Corner::minimum, "all minimum" },
                                                   { Corner::maximum, "all maximum" } };

// Moves every parameter of the effect to the same end of its range, or to its default, as read
// from the descriptor table. Mixed settings, such as one parameter at its minimum and another at
// its maximum, are not covered.
void setCorner (IEffect& effect, EffectType type, Corner corner)
{
    for (int j = 0; j < effectParameterCount (type); ++j)
    {
        const auto info = getEffectParamInfo (type, j);
        effect.setParameter (j, corner == Corner::minimum   ? info.minimum
                                : corner == Corner::maximum ? info.maximum
                                                            : info.defaultValue);
    }
}

/** Loud noise, then quiet noise, then loud again: something for every parameter to change
    (levels for the dynamics, a long enough tail for two echoes of the default delay). */
Audio dynamicNoise (int channels)
{
    constexpr unsigned seed = 20240611;
    // 0.6 s holds echoes of the 250 ms default delay at 0.25 s and 0.5 s.
    auto audio = noise (seed, channels, (int) (0.6 * rateHz), 1.0f);

    // The quiet stretch runs from 0.1 s to 0.4 s at a gain of 0.05, about -26 dB, so effects that
    // follow the level meet both a fall and a rise.
    for (int c = 0; c < channels; ++c)
        audio.applyGain (c, (int) (0.1 * rateHz), (int) (0.3 * rateHz), 0.05f);

    return audio;
}

/** Renders input through a new effect, set up before it is prepared. */
Audio renderFresh (const EffectCase& e, const Audio& input, const std::function<void (IEffect&)>& setUp = {})
{
    auto effect = e.make();

    // The default setUp is an empty std::function, and calling one throws std::bad_function_call.
    if (setUp)
        setUp (*effect);

    // Preparing after setUp puts the parameters in force from the first sample. Set later, a delay
    // time would glide to its new value and the output would depend on the glide.
    effect->prepare (rateHz, blockSize);
    // render takes its audio by value, so input stays untouched and can serve as the reference for
    // further renders.
    return render (*effect, input);
}

TEST (EffectContract, NewEffectsHoldTheDescriptorDefaults)
{
    const auto input = dynamicNoise (2);

    for (const auto& e : allEffects)
    {
        SCOPED_TRACE (effectTypeName (e.type));
        // Writes the table's defaults over whatever the constructor chose. A constructor that
        // disagrees with the table in one audible parameter makes the two renders differ.
        const auto setDefaults = [&] (IEffect& fx) { setCorner (fx, e.type, Corner::defaults); };
        EXPECT_TRUE (test::identical (renderFresh (e, input), renderFresh (e, input, setDefaults)));
    }
}

TEST (EffectContract, UnpreparedEffectsRunAsIfPreparedAtTheDefaultRate)
{
    const auto input = dynamicNoise (2);

    for (const auto& e : allEffects)
    {
        if (!e.runsUnprepared)
            continue;

        SCOPED_TRACE (effectTypeName (e.type));
        auto unprepared = e.make();
        // renderFresh prepares at rateHz, so an effect that was never prepared has to assume 44100
        // Hz, and its state after construction has to equal its state after prepare, bit for bit.
        EXPECT_TRUE (test::identical (render (*unprepared, input), renderFresh (e, input)));
    }
}

TEST (EffectContract, ParametersAreClampedToTheDescriptorRange)
{
    const auto input = dynamicNoise (2);
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto& e : allEffects)
    {
        for (int j = 0; j < effectParameterCount (e.type); ++j)
        {
            const auto info = getEffectParamInfo (e.type, j);
            SCOPED_TRACE (effectTypeName (e.type) + " " + info.name);
            // Probing one whole range beyond each end gives values that are clearly outside yet
            // finite: for 1 to 50 the span is 49, and the probes are -48 and 99.
            const auto span = info.maximum - info.minimum;
            // Renders with only parameter j changed and the others at their defaults, in a new
            // effect each time, so a difference between two renders can come only from this value.
            const auto at = [&] (float value)
            {
                const auto setValue = [&] (IEffect& fx) { fx.setParameter (j, value); };
                return renderFresh (e, input, setValue);
            };

            // Kept for reuse: the references serve the clamping checks and also the last check,
            // that the two ends of the range sound different.
            const auto atMinimum = at (info.minimum);
            const auto atMaximum = at (info.maximum);
            EXPECT_TRUE (test::identical (at (info.minimum - span), atMinimum));
            // Infinity is tested apart from the finite probe because arithmetic on it before the
            // clamp could yield a NaN, for example infinity - infinity.
            EXPECT_TRUE (test::identical (at (-infinity), atMinimum));
            EXPECT_TRUE (test::identical (at (info.maximum + span), atMaximum));
            EXPECT_TRUE (test::identical (at (infinity), atMaximum));

            // Not a number leaves the parameter as it was.
            EXPECT_TRUE (test::identical (at (std::numeric_limits<float>::quiet_NaN()), at (info.defaultValue)));

            // The parameter reaches the sound at all.
            EXPECT_FALSE (test::identical (atMinimum, atMaximum));
        }
    }
}

TEST (EffectContract, UnusedParameterIndicesAreIgnored)
{
    const auto input = dynamicNoise (2);

    for (const auto& e : allEffects)
    {
        SCOPED_TRACE (effectTypeName (e.type));
        const auto setUnused = [&] (IEffect& fx)
        {
            // Covers a negative index, the first one past the effect's own parameters, the last
            // slot of the common maximum and the one beyond it. This holds only while each effect
            // uses fewer than maxEffectParameters; with a full set, maxEffectParameters - 1 would
            // be a live parameter and the test would fail.
            for (int j : { -1, effectParameterCount (e.type), maxEffectParameters - 1, maxEffectParameters })
                fx.setParameter (j, 1000.0f);
        };
        EXPECT_TRUE (test::identical (renderFresh (e, input, setUnused), renderFresh (e, input)));
    }
}

TEST (EffectContract, ResetSoundsLikeAFreshPreparation)
{
    constexpr unsigned seed = 7;
    // Four times full scale, to push envelopes, filters and delay lines well away from their
    // starting state.
    const auto disturbance = noise (seed, 2, (int) (0.3 * rateHz), 4.0f);
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);

    for (const auto& e : allEffects)
    {
        for (const auto& [corner, cornerName] : corners)
        {
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (::testing::Message()
                              << effectTypeName (e.type) << ", " << cornerName << ", " << channels << " channel(s)");
                const auto input = dynamicNoise (channels);
                auto effect = e.make();
                setCorner (*effect, e.type, corner);
                effect->prepare (rateHz, blockSize);
                // The reference is the first render after prepare. Its own tail also stays in the
                // effect and has to be cleared by reset.
                const auto afterPrepare = render (*effect, input);

                // The copy is cut to the channel count of this round; the third argument of
                // setSize keeps the samples that remain, so a mono effect is disturbed by the
                // first noise channel.
                Audio disturb (disturbance);
                disturb.setSize (channels, disturbance.getNumSamples(), true);
                // Blocks of 301 frames differ from the 512 used for the comparison, so anything
                // that counts frames or blocks can be left at an odd position.
                render (*effect, disturb, 301);
                // The parameters are not set again afterwards, so reset has to clear the sound and
                // keep the settings; at the minimum and maximum corners a return to defaults would
                // show.
                effect->reset();
                EXPECT_TRUE (test::identical (render (*effect, input), afterPrepare));
            }
        }
    }
}

TEST (EffectContract, OutputIsFiniteForSilenceDcAndFullScaleNoise)
{
    constexpr unsigned seed = 99;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    constexpr int length = (int) (0.5 * rateHz);

    for (const auto& e : allEffects)
    {
        for (const auto& [corner, cornerName] : corners)
        {
            for (int channels : { 1, 2 })
            {
                // Built inside the channel loop because each signal needs the channel count. The
                // constants last 0.5 s, which at 44100 Hz is the same 22050 samples as length.
                const std::pair<const char*, Audio> signals[] = {
                    { "silence", silence (channels, length) },
                    { "DC +1", test::constant (1.0f, 0.5, rateHz, channels) },
                    { "DC -1", test::constant (-1.0f, 0.5, rateHz, channels) },
                    { "full-scale noise", noise (seed, channels, length, 1.0f) },
                };

                for (const auto& [name, signal] : signals)
                {
                    SCOPED_TRACE (::testing::Message() << effectTypeName (e.type) << ", " << cornerName << ", " << channels
                                                       << " channel(s), " << name);
                    // A new effect for each signal, so the tail of one cannot reach the next and
                    // spoil the silence check.
                    auto effect = e.make();
                    setCorner (*effect, e.type, corner);
                    effect->prepare (rateHz, blockSize);
                    const auto output = render (*effect, signal);

                    EXPECT_TRUE (test::allFinite (output));

                    // Silence is recognised by its content, not by its name. For it the output
                    // must be exactly zero at every corner, so no setting may add noise or an
                    // offset of its own.
                    if (signal.getMagnitude (0, length) == 0.0f)
                    {
                        EXPECT_EQ (output.getMagnitude (0, length), 0.0f);
                    }
                }
            }
        }
    }
}

TEST (EffectContract, ExtremeRatesGiveFiniteOutput)
{
    constexpr unsigned seed = 5;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);

    // 100 Hz puts the filters' 100 Hz ceiling above the Nyquist frequency and leaves
    // juce::Reverb's shortest all-pass without a sample.
    for (double rate : { 100.0, 8000.0, 384000.0 })
    {
        // 0.1 s would be only 10 samples at 100 Hz and 800 at 8 kHz, too few to fill one block of
        // 512 or barely more; the floor of 4096 gives eight blocks. At 384 kHz it is 38400
        // samples.
        const auto input = noise (seed, 2, std::max (4096, (int) (0.1 * rate)), 1.0f);

        for (const auto& e : allEffects)
        {
            SCOPED_TRACE (::testing::Message() << effectTypeName (e.type) << " at " << rate << " Hz");
            auto effect = e.make();
            effect->prepare (rate, blockSize);
            EXPECT_TRUE (test::allFinite (render (*effect, input)));
        }
    }
}

TEST (EffectContract, OneChannelBlockSoundsLikeTheFirstOfTwoEqualChannels)
{
    const auto mono = dynamicNoise (1);
    // Both channels carry the same samples, so an effect that derives one gain from both channels
    // sees the levels it would see in mono.
    Audio stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    for (const auto& e : allEffects)
    {
        if (!e.monoIsFirstOfStereo)
            continue;

        SCOPED_TRACE (effectTypeName (e.type));
        const auto first = renderFresh (e, stereo);
        // The left channel is copied out so that the comparison is between two buffers of one
        // channel each.
        Audio firstOnly (1, first.getNumSamples());
        firstOnly.copyFrom (0, 0, first, 0, 0, first.getNumSamples());
        EXPECT_TRUE (test::identical (renderFresh (e, mono), firstOnly));
    }
}

TEST (EffectContract, AudioThreadCallsAllocateNothing)
{
    constexpr unsigned seed = 11;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    auto stereo = noise (seed, 2, blockSize, 1.0f);
    auto mono = noise (seed + 1, 1, blockSize, 1.0f);
    std::array<float*, 2> channels{ stereo.getWritePointer (0), stereo.getWritePointer (1) };
    std::array<float*, 1> monoChannel{ mono.getWritePointer (0) };

    for (const auto& e : allEffects)
    {
        SCOPED_TRACE (effectTypeName (e.type));
        auto effect = e.make();
        effect->prepare (rateHz, blockSize);
        // Filled before counting starts, so whatever the table lookup costs is not charged to the
        // effect. All slots are read, including those past the effect's own parameters.
        std::array<EffectParamInfo, maxEffectParameters> infos;

        for (int j = 0; j < maxEffectParameters; ++j)
            infos[(size_t) j] = getEffectParamInfo (e.type, j);

        // Starts after construction and prepare, which are free to allocate. The counts are read
        // before the effect is destroyed, so releasing its buffers is not among them.
        ScopedAllocationCounter counter;

        for (int j = 0; j < maxEffectParameters; ++j)
        {
            const auto& info = infos[(size_t) j];

            // One step outside each end as well as the ends and the default, so the clamping path
            // is counted too.
            for (auto value : { info.minimum - 1.0f, info.minimum, info.defaultValue, info.maximum, info.maximum + 1.0f })
            {
                effect->setParameter (j, value);
                effect->process (channels.data(), 2, blockSize);
                // Alternating two channels with one, and 512 frames with 37, would reveal an
                // effect that resizes its buffers when the block shape changes. The blocks are
                // processed in place again and again; only the counters are checked, not the
                // sound.
                effect->process (monoChannel.data(), 1, 37);
            }
        }

        // The shortest block that holds any audio, then reset and a full block: reset may be
        // called on the audio thread and so must not allocate either.
        effect->process (channels.data(), 2, 1);
        effect->reset();
        effect->process (channels.data(), 2, blockSize);

        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_EQ (counter.frees(), 0);
    }
}

TEST (DistortionFx, FullScaleStaysFullScaleAndTheCurveIsNormalisedTanh)
{
    struct Case
    {
        float drive, input;
    };
    // An input of +-1 gives +-1 at any drive, because numerator and denominator are then equal in
    // size. The others test the bend: drive 6 and input 0.1 give tanh (0.6) / tanh (6) = 0.537.
    const Case cases[] = { { 1.0f, 1.0f }, { 1.0f, -1.0f }, { 6.0f, 1.0f },   { 40.0f, -1.0f },
                           { 1.0f, 0.5f }, { 6.0f, 0.1f },  { 40.0f, 0.01f }, { 6.0f, -0.25f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "drive " << c.drive << ", input " << c.input);
        DistortionFx fx;
        fx.setParameter (0, c.drive);
        fx.prepare (rateHz, blockSize);
        // Constant input: once the tone low-pass has settled (unity gain at DC) the output is
        // the shaped value itself.
        const auto output = render (fx, test::constant (c.input, 0.1, rateHz));
        const auto expected = std::tanh ((double) c.input * c.drive) / std::tanh ((double) c.drive);
        // Float evaluation of tanh and of the filter's state.
        EXPECT_NEAR (output.getSample (0, output.getNumSamples() - 1), expected, 1.0e-5);
    }
}

TEST (DistortionFx, FullScaleSineAtDriveOnePeaksAtOne)
{
    constexpr double rate = 48000.0;
    DistortionFx fx;
    fx.setParameter (0, 1.0f);
    fx.setParameter (1, 18000.0f);
    fx.prepare (rate, blockSize);
    // 480 samples a period: the sine reaches exactly +-1 on a sample.
    const auto output = render (fx, test::sine (100.0, 0.5, rate, 1.0f));
    // The first 0.1 s, ten periods, is left out so that the start of the low-pass does not count
    // as a peak.
    const auto settledPeak = test::peak (output, 0, (int) (0.1 * rate));
    // The 18 kHz tone low-pass shifts the shaped wave's few harmonics slightly.
    EXPECT_NEAR (settledPeak, 1.0f, 1.0e-3f);
}

TEST (DistortionFx, OutputScalesByItsDecibels)
{
    constexpr unsigned seed = 3;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    const auto input = noise (seed, 2, 4096, 1.0f);

    // Left at its defaults, so the output level has to default to 0 dB for the gains below to be
    // relative to unity.
    DistortionFx unity;
    unity.prepare (rateHz, blockSize);
    const auto reference = render (unity, input);

    for (double db : { -24.0, -6.0, 12.0, 24.0 })
    {
        SCOPED_TRACE (::testing::Message() << db << " dB");
        DistortionFx fx;
        fx.setParameter (2, (float) db);
        fx.prepare (rateHz, blockSize);
        const auto output = render (fx, input);
        const auto expectedGain = std::pow (10.0, db / 20.0); // -24 dB: 10^-1.2 = 0.0631

        // The tolerance grows with the expected value, one part in a million. Where the reference
        // is zero it is zero too, and the output must match exactly.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                // Float rounding of the gain and of the product.
                ASSERT_NEAR (output.getSample (c, i), reference.getSample (c, i) * expectedGain,
                             1.0e-6 * std::abs (reference.getSample (c, i)) * expectedGain)
                    << "channel " << c << " sample " << i;
    }
}

// wantedHz is the value passed in; filterHz is the cutoff that results once the parameter range
// and the sample rate have both limited it.
struct CutoffCase
{
    double rate;
    float wantedHz, filterHz;
};

TEST (DistortionFx, ToneIsAHalfPowerLowPassAtTheRuledCutoff)
{
    // The tone is first clamped to 500 to 18000 Hz and then held to 0.49 of the rate: 0.49 * 22050
    // = 10804.5 and 0.49 * 32000 = 15680. At 48000 Hz that limit is 23520, so 30000 ends at 18000.
    const CutoffCase cases[] = {
        { 44100.0, 500.0f, 500.0f },     { 44100.0, 18000.0f, 18000.0f }, { 22050.0, 18000.0f, 10804.5f },
        { 32000.0, 18000.0f, 15680.0f }, { 44100.0, 100.0f, 500.0f }, // clamped to the lowest tone first
        { 48000.0, 30000.0f, 18000.0f },
    };
    // Small enough that tanh is linear to 1e-7: the shaper scales it by 1 / tanh (1).
    constexpr float amplitude = 0.001f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "tone " << c.wantedHz << " Hz at " << c.rate << " Hz");
        DistortionFx fx;
        fx.setParameter (0, 1.0f);
        fx.setParameter (1, c.wantedHz);
        fx.prepare (c.rate, blockSize);
        // The probe sits on the expected cutoff, so a filter tuned elsewhere passes more or less
        // than half the power. The 1.5 s are half a second to settle and one second to measure.
        const auto output = render (fx, test::sine (c.filterHz, 1.5, c.rate, amplitude));
        // For small values tanh (x) is nearly x, so the shaper only multiplies by 1 / tanh (1) =
        // 1.313. Dividing it out leaves the gain of the low-pass alone.
        const auto shapedAmplitude = amplitude / std::tanh (1.0);
        // One second at 10804.5 Hz makes 21609 whole periods of twice the frequency, so the
        // projection stays exact although the frequency is not a whole number.
        const auto gainDb = juce::Decibels::gainToDecibels (
            amplitudeAt (output, 0, c.filterHz, c.rate, (int) (0.5 * c.rate), (int) c.rate) / shapedAmplitude);
        // Float rounding of the filter over a second of samples.
        EXPECT_NEAR (gainDb, halfPowerDb, 0.02);
    }
}

TEST (FilterFx, CutoffRuleKeepsTheCutoffBelowNyquist)
{
    // The wanted value is raised to at least 20 Hz, then limited to the larger of 0.49 * rate and
    // 100 Hz. At 202 Hz, 0.49 * 202 = 98.98 gives way to 100, still under the Nyquist 101; at 200
    // Hz the Nyquist is 100 itself, so 98 is used. At 30 Hz even the 20 Hz minimum yields to 14.7.
    const CutoffCase cases[] = {
        { 44100.0, 20000.0f, 20000.0f },
        { 32000.0, 20000.0f, 15680.0f },
        { 22050.0, 18000.0f, 10804.5f },
        { 44100.0, 18000.0f, 18000.0f },
        { 44100.0, 10.0f, 20.0f },
        { 44100.0, 1000.0f, 1000.0f },
        // The 100 Hz ceiling applies up to a rate of about 204 Hz...
        { 202.0, 1000.0f, 100.0f },
        // ...but never at or above the Nyquist frequency.
        { 200.0, 1000.0f, 98.0f },
        { 150.0, 1000.0f, 73.5f },
        { 30.0, 10.0f, 14.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.wantedHz << " Hz at " << c.rate << " Hz");
        EXPECT_FLOAT_EQ (FilterFx::cutoffForRate (c.wantedHz, c.rate), c.filterHz);
    }
}

TEST (FilterFx, LowPassIsAtHalfPowerAtTheRuledCutoff)
{
    const CutoffCase cases[] = {
        { 22050.0, 20000.0f, 10804.5f }, { 32000.0, 20000.0f, 15680.0f }, { 44100.0, 20000.0f, 20000.0f },
        { 44100.0, 1000.0f, 1000.0f },   { 44100.0, 5.0f, 20.0f }, // clamped to the lowest cutoff
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "cutoff " << c.wantedHz << " Hz at " << c.rate << " Hz");
        FilterFx fx;
        fx.setParameter (1, c.wantedHz);
        // A resonance of 1 / sqrt 2 makes the gain at the cutoff 0.7071, which is -3.01 dB; any
        // other value would move the level expected here.
        fx.setParameter (2, juce::MathConstants<float>::sqrt2 / 2.0f);
        fx.prepare (c.rate, blockSize);
        const auto output = render (fx, test::sine (c.filterHz, 1.5, c.rate));
        // The division by 0.5 relies on test::sine using that amplitude when none is passed.
        const auto gainDb = juce::Decibels::gainToDecibels (
            amplitudeAt (output, 0, c.filterHz, c.rate, (int) (0.5 * c.rate), (int) c.rate) / 0.5);
        // Float rounding of the filter over a second of samples.
        EXPECT_NEAR (gainDb, halfPowerDb, 0.02);
    }
}

TEST (FilterFx, ResonanceIsTheLowPassGainAtTheCutoff)
{
    for (float resonance : { 0.1f, 0.707f, 2.0f, 10.0f })
    {
        SCOPED_TRACE (::testing::Message() << "resonance " << resonance);
        FilterFx fx;
        fx.setParameter (2, resonance);
        fx.prepare (rateHz, blockSize);
        // Type and cutoff stay at their defaults, which have to be low-pass and 1000 Hz for this
        // probe to sit on the cutoff.
        const auto output = render (fx, test::sine (1000.0, 2.0, rateHz));
        // A resonance of 10 rings for a while: measure the second second only.
        const auto gain = amplitudeAt (output, 0, 1000.0, rateHz, (int) rateHz, (int) rateHz) / 0.5;
        // The tolerance is relative: 0.0001 at a resonance of 0.1 and 0.01 at 10.
        EXPECT_NEAR (gain, resonance, 1.0e-3 * resonance);
    }
}

TEST (FilterFx, TypeValueRoundsToTheNearestChoice)
{
    // The order matters three times: each value is the parameter setting for that type, the index
    // of the probe it favours, and the result compared with max_element below.
    enum Expected
    {
        lowpass,
        bandpass,
        highpass
    };
    // Halves go up, 0.5 to 1 and 1.5 to 2, and values outside the range end at the nearest type:
    // -3 at low-pass, 7 at high-pass.
    const std::pair<float, Expected> cases[] = { { 0.0f, lowpass },  { 0.49f, lowpass }, { 0.5f, bandpass }, { 1.4f, bandpass },
                                                 { 1.5f, highpass }, { 2.0f, highpass }, { -3.0f, lowpass }, { 7.0f, highpass } };
    constexpr double probesHz[] = { 100.0, 1000.0, 10000.0 };

    Audio input (1, (int) rateHz);
    input.clear();

    // Three tones of 0.3 add up to at most 0.9. Having all of them in one signal lets a single
    // render show which band passes best.
    for (auto hz : probesHz)
        input.addFrom (0, 0, test::sine (hz, 1.0, rateHz, 0.3f), 0, 0, input.getNumSamples());

    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type value " << value);
        FilterFx fx;
        fx.setParameter (0, value);
        fx.prepare (rateHz, blockSize);
        const auto output = render (fx, input);

        // Low-pass keeps 100 Hz, band-pass the 1 kHz cutoff, high-pass 10 kHz.
        std::array<double, 3> gains{};

        // The second half-second holds 50, 500 and 5000 whole periods, so the tones do not leak
        // into each other's measurement.
        for (size_t p = 0; p < gains.size(); ++p)
            gains[p] = amplitudeAt (output, 0, probesHz[p], rateHz, (int) (0.5 * rateHz), (int) (0.5 * rateHz));

        EXPECT_EQ (std::max_element (gains.begin(), gains.end()) - gains.begin(), expected)
            << gains[0] << " " << gains[1] << " " << gains[2];

        // The largest gain only shows the kind of filter. Matching a filter set to the whole
        // number bit for bit shows that 0.49 is not some blend between two types.
        FilterFx chosen;
        chosen.setParameter (0, (float) expected);
        chosen.prepare (rateHz, blockSize);
        EXPECT_TRUE (test::identical (output, render (chosen, input)));
    }
}

TEST (BitcrusherFx, QuantisesToTheGridRoundingHalvesAwayFromZero)
{
    struct Case
    {
        float bitDepth, input, expected;
    };
    // The step is 2 / 2^bitDepth: 1 at one bit, 0.5 at two, 1 / 2048 at twelve. So 0.25 at two
    // bits is half a step and goes out to 0.5, and 0.3 at twelve bits is 614.4 steps and becomes
    // 614. At 1.5 bits, 0.5 / 0.7071 = 0.707 rounds to one step and 0.3 / 0.7071 = 0.424 to none.
    const Case cases[] = {
        { 1.0f, 0.5f, 1.0f },
        { 1.0f, -0.5f, -1.0f },
        { 1.0f, 0.49f, 0.0f },
        { 1.0f, -0.49f, 0.0f },
        { 1.0f, 1.0f, 1.0f },
        { 1.0f, -1.0f, -1.0f },
        { 1.0f, 0.0f, 0.0f },
        { 2.0f, 0.25f, 0.5f },
        { 2.0f, -0.25f, -0.5f },
        { 2.0f, 0.2f, 0.0f },
        { 12.0f, 0.3f, 614.0f / 2048.0f },
        // 2^1.5 levels: a step of 1 / sqrt 2.
        { 1.5f, 0.5f, 0.70710678f },
        { 1.5f, 0.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.bitDepth << " bits, input " << c.input);
        BitcrusherFx fx;
        fx.setParameter (0, c.bitDepth);
        fx.prepare (rateHz, blockSize);
        // 0.001 s is about 44 frames, enough for the look at frame 5, which checks a later frame
        // and the second channel along with the first.
        const auto output = render (fx, test::constant (c.input, 0.001, rateHz, 2));
        EXPECT_FLOAT_EQ (output.getSample (0, 0), c.expected);
        EXPECT_FLOAT_EQ (output.getSample (1, 5), c.expected);
    }
}

/** A ramp on the 16-bit grid, so quantising at 16 bits leaves it exact; rising on channel 0,
    falling on channel 1. */
Audio gridRamp (int numSamples)
{
    constexpr float step16 = 2.0f / 65536.0f;
    Audio audio (2, numSamples);

    // i + 1 starts the ramp off zero, and no two frames of a channel are equal, so a held frame
    // can be told from its neighbours. Channel 1 falls three times as fast, still in whole steps,
    // so swapped channels would show too.
    for (int i = 0; i < numSamples; ++i)
    {
        audio.setSample (0, i, (float) (i + 1) * step16);
        audio.setSample (1, i, -(float) (i + 1) * step16 * 3.0f);
    }

    return audio;
}

TEST (BitcrusherFx, DownsampleHoldsEachFrameAcrossBlockBoundaries)
{
    constexpr int factor = 4;
    constexpr int length = 200;
    const auto input = gridRamp (length);

    BitcrusherFx fx;
    fx.setParameter (0, 16.0f);
    fx.setParameter (1, (float) factor);
    fx.prepare (rateHz, blockSize);

    // Odd block sizes, so the held frames straddle the boundaries.
    auto output = input;
    constexpr int blockSizes[] = { 3, 5, 1, 7, 2, 11 };

    // The six sizes add up to 29, not a multiple of 4, so the boundaries keep shifting against the
    // held frames. The first block already ends at frame 3, inside the hold that began at frame 0.
    for (int start = 0, b = 0; start < length; ++b)
    {
        // The last block is cut short so that exactly length frames are processed.
        const auto n = std::min (blockSizes[b % 6], length - start);
        // The pointers move on by start because process sees only its own block; the position
        // within the hold has to survive inside the effect between calls.
        std::array<float*, 2> channels{ output.getWritePointer (0, start), output.getWritePointer (1, start) };
        fx.process (channels.data(), 2, n);
        start += n;
    }

    // i - i % factor is the first frame of the group: frames 4 to 7 all repeat frame 4.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - i % factor)) << "channel " << c << " frame " << i;
}

TEST (BitcrusherFx, DownsampleFactorIsRoundedAndHeldInRange)
{
    // Halves round up, 1.5 to 2 and 2.5 to 3, and the result is kept within 1 to 50: 0 and -5 give
    // 1, 80 gives 50.
    const std::pair<float, int> cases[] = { { 1.0f, 1 },   { 1.4f, 1 },   { 1.5f, 2 },  { 2.5f, 3 }, { 0.0f, 1 },
                                            { 49.6f, 50 }, { 80.0f, 50 }, { -5.0f, 1 }, { 7.0f, 7 } };
    const auto input = gridRamp (300);

    for (const auto& [value, factor] : cases)
    {
        SCOPED_TRACE (::testing::Message() << "downsample " << value);
        BitcrusherFx fx;
        fx.setParameter (0, 16.0f);
        fx.setParameter (1, value);
        fx.prepare (rateHz, blockSize);
        const auto output = render (fx, input, 64);

        // How long the first frame is held.
        int held = 1;

        // Counts frames equal to the first. As the ramp never repeats a value, the run ends where
        // the next frame is taken, and 300 frames leave room for the longest hold of 50.
        while (held < output.getNumSamples() && output.getSample (0, held) == output.getSample (0, 0))
            ++held;

        EXPECT_EQ (held, factor);
    }
}
} // namespace
