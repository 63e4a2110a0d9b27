#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "effects/CompressorFx.h"
#include "effects/TransientShaperFx.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
using Audio = juce::AudioBuffer<float>;
using test::noise;

constexpr double rateHz = 44100.0;
constexpr int blockSize = 512;

Audio render (IEffect& effect, Audio audio)
{
    return test::render (effect, std::move (audio), blockSize);
}

/** The gain an effect applied to each sample of channel 0, in dB (0 where the input is 0). */
std::vector<double> gainsDb (const Audio& input, const Audio& output)
{
    std::vector<double> gains ((size_t) input.getNumSamples());

    for (int i = 0; i < input.getNumSamples(); ++i)
        if (input.getSample (0, i) != 0.0f)
            gains[(size_t) i] = 20.0 * std::log10 ((double) output.getSample (0, i) / input.getSample (0, i));

    return gains;
}

/** Levels in turn, each held for its duration, on one channel. */
Audio steps (std::initializer_list<std::pair<float, double>> levelsAndSeconds)
{
    int length = 0;

    for (const auto& step : levelsAndSeconds)
        length += (int) (step.second * rateHz);

    Audio audio (1, length);
    int start = 0;

    for (const auto& [level, seconds] : levelsAndSeconds)
    {
        const auto n = (int) (seconds * rateHz);
        juce::FloatVectorOperations::fill (audio.getWritePointer (0, start), level, n);
        start += n;
    }

    return audio;
}

TEST (CompressorFx, RatioOneIsTransparentWhateverTheThreshold)
{
    constexpr unsigned seed = 21;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    const auto input = noise (seed, 2, (int) (0.5 * rateHz), 1.0f);

    for (float threshold : { -60.0f, -18.0f, 0.0f })
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << threshold << " dB");
        CompressorFx fx;
        fx.setParameter (0, threshold);
        fx.setParameter (1, 1.0f);
        fx.prepare (rateHz, blockSize);
        // Bit for bit: neither the compressor nor a make-up of 0 dB multiplies anything.
        EXPECT_TRUE (test::identical (render (fx, input), input));
    }
}

TEST (CompressorFx, SettlesOnTheStaticCurve)
{
    struct Case
    {
        float thresholdDb, ratio, inputDb, outputDb;
    };
    // Above the threshold the level rises by 1 / ratio dB per dB; below it nothing changes.
    const Case cases[] = {
        { -18.0f, 4.0f, 0.0f, -13.5f }, { -30.0f, 2.0f, -6.0f, -18.0f },   { -12.0f, 20.0f, 0.0f, -11.4f },
        { 0.0f, 4.0f, -6.0f, -6.0f },   { -60.0f, 20.0f, -20.0f, -58.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << c.thresholdDb << " dB, ratio " << c.ratio << ", input " << c.inputDb
                                           << " dB");
        CompressorFx fx;
        fx.setParameter (0, c.thresholdDb);
        fx.setParameter (1, c.ratio);
        fx.prepare (rateHz, blockSize);
        const auto output = render (fx, test::constant (juce::Decibels::decibelsToGain (c.inputDb), 1.0, rateHz));
        // Float rounding of the envelope and of the gain curve.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (output.getSample (0, output.getNumSamples() - 1)), c.outputDb, 0.01);
    }
}

TEST (CompressorFx, MakeupMultipliesTheCompressedSignal)
{
    constexpr unsigned seed = 22;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    const auto input = noise (seed, 2, (int) (0.3 * rateHz), 1.0f);

    CompressorFx plain;
    plain.prepare (rateHz, blockSize);
    const auto compressed = render (plain, input);

    for (double makeupDb : { 6.0, 12.0, 24.0 })
    {
        SCOPED_TRACE (::testing::Message() << "make-up " << makeupDb << " dB");
        CompressorFx fx;
        fx.setParameter (4, (float) makeupDb);
        fx.prepare (rateHz, blockSize);
        const auto output = render (fx, input);
        const auto factor = std::pow (10.0, makeupDb / 20.0); // 6 dB: 1.995

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                // Float rounding of the factor and of the product.
                ASSERT_NEAR (output.getSample (c, i), compressed.getSample (c, i) * factor,
                             1.0e-6 * std::abs (compressed.getSample (c, i)) * factor)
                    << "channel " << c << " sample " << i;
    }
}

TEST (CompressorFx, LongerAttackLetsMoreOfTheOnsetThrough)
{
    const auto input = steps ({ { 0.0f, 0.01 }, { 1.0f, 0.1 } });
    const auto onsetStart = (int) (0.01 * rateHz);
    const auto onsetLength = (int) (0.005 * rateHz);
    double previousRms = 0.0;

    for (float attackMs : { 0.1f, 5.0f, 50.0f, 200.0f })
    {
        SCOPED_TRACE (::testing::Message() << "attack " << attackMs << " ms");
        CompressorFx fx;
        fx.setParameter (2, attackMs);
        fx.prepare (rateHz, blockSize);
        const auto onsetRms = test::rms (render (fx, input), 0, onsetStart, onsetLength);
        EXPECT_GT (onsetRms, previousRms);
        previousRms = onsetRms;
    }
}

TEST (TransientShaperFx, BothAmountsZeroLeaveTheSignalUnchanged)
{
    constexpr unsigned seed = 31;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (::testing::Message() << channels << " channel(s)");
        const auto input = noise (seed, channels, (int) (0.5 * rateHz), 1.0f);
        TransientShaperFx fx;
        fx.prepare (rateHz, blockSize);
        // The target is 0 dB throughout and the gain starts at 1, so nothing changes, bit for bit.
        EXPECT_TRUE (test::identical (render (fx, input), input));
    }
}

TEST (TransientShaperFx, AmountsShapeTheRiseAndTheDecay)
{
    enum Shape
    {
        cut = -1,
        unity = 0,
        boost = 1
    };
    struct Case
    {
        float attack, sustain;
        Shape rise, decay;
    };
    const Case cases[] = {
        { 100.0f, 0.0f, boost, unity }, { -100.0f, 0.0f, cut, unity },   { 0.0f, 100.0f, unity, boost },
        { 0.0f, -100.0f, unity, cut },  { 100.0f, -100.0f, boost, cut }, { 50.0f, 0.0f, boost, unity },
    };

    // Silence, a step up to a constant level, a step down to a tenth of it.
    const auto input = steps ({ { 0.0f, 0.05 }, { 0.5f, 0.5 }, { 0.05f, 1.5 } });
    const auto riseStart = (size_t) (0.05 * rateHz);
    const auto decayStart = riseStart + (size_t) (0.5 * rateHz);
    constexpr double maxGainDb = 24.0;
    // A clear change, well above the smoothing's rounding, far below what the shaper does.
    constexpr double clearDb = 6.0;
    // Float rounding of the smoothed gain around 1.
    constexpr double unityToleranceDb = 0.001;
    // The slow envelope falls with 150 ms: after 1.5 s it is within 0.01 dB of the level.
    constexpr double settledToleranceDb = 0.01;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "attack " << c.attack << " %, sustain " << c.sustain << " %");
        TransientShaperFx fx;
        fx.setParameter (0, c.attack);
        fx.setParameter (1, c.sustain);
        fx.prepare (rateHz, blockSize);
        const auto gains = gainsDb (input, render (fx, input));

        const std::pair<Shape, std::pair<size_t, size_t>> sections[] = { { c.rise, { riseStart, decayStart } },
                                                                         { c.decay, { decayStart, gains.size() } } };

        for (const auto& [shape, range] : sections)
        {
            SCOPED_TRACE (range.first == riseStart ? "rise" : "decay");
            const auto first = gains.begin() + (std::ptrdiff_t) range.first;
            const auto last = gains.begin() + (std::ptrdiff_t) range.second;
            const auto [lowest, highest] = std::minmax_element (first, last);

            if (shape == boost)
            {
                EXPECT_GT (*highest, clearDb);
                EXPECT_LE (*highest, maxGainDb);
                EXPECT_GE (*lowest, -unityToleranceDb);
            }
            else if (shape == cut)
            {
                EXPECT_LT (*lowest, -clearDb);
                EXPECT_GE (*lowest, -maxGainDb);
                EXPECT_LE (*highest, unityToleranceDb);
            }
            else
            {
                EXPECT_LE (*highest, unityToleranceDb);
                EXPECT_GE (*lowest, -unityToleranceDb);
            }

            // Back at 0 dB once the slow envelope has caught up.
            EXPECT_NEAR (*(last - 1), 0.0, settledToleranceDb);
        }
    }
}

TEST (TransientShaperFx, AttackBoostOnAStepPeaksEarlyThenReturns)
{
    const auto input = steps ({ { 0.0f, 0.01 }, { 0.5f, 0.5 } });
    const auto stepStart = (std::ptrdiff_t) (0.01 * rateHz);
    TransientShaperFx fx;
    fx.setParameter (0, 100.0f);
    fx.prepare (rateHz, blockSize);
    const auto gains = gainsDb (input, render (fx, input));

    const auto peak = std::max_element (gains.begin() + stepStart, gains.end());
    // The fast envelope overtakes the slow one within a millisecond, the ratio hits the 24 dB
    // clamp, and the gain follows it with its 2 ms smoothing before the slow envelope (15 ms)
    // catches up.
    EXPECT_LT (peak - gains.begin() - stepStart, (std::ptrdiff_t) (0.005 * rateHz));
    EXPECT_GT (*peak, 12.0);
    EXPECT_LE (*peak, 24.0);

    // Rising to the peak, then falling back without undershooting 0 dB.
    EXPECT_TRUE (std::is_sorted (gains.begin() + stepStart, peak + 1));
    EXPECT_TRUE (std::is_sorted (peak, gains.end(), std::greater<>()));
    EXPECT_NEAR (gains.back(), 0.0, 0.001);
}

TEST (TransientShaperFx, OneChannelLevelIsTheSampleUndivided)
{
    // Levels near the envelopes' 1e-6 floor, where the ratio depends on the absolute level and
    // so shows how the level was formed.
    const auto mono = steps ({ { 0.0f, 0.01 }, { 2.0e-6f, 0.1 }, { 0.5e-6f, 0.2 } });
    const auto length = mono.getNumSamples();

    const auto stereo = [&] (float firstScale)
    {
        Audio audio (2, length);
        audio.clear();
        audio.copyFrom (0, 0, mono, 0, 0, length);
        audio.applyGain (0, 0, length, firstScale);
        return audio;
    };

    const auto shaped = [&] (const Audio& input)
    {
        TransientShaperFx fx;
        fx.setParameter (0, 100.0f);
        fx.setParameter (1, 100.0f);
        fx.prepare (rateHz, blockSize);
        return gainsDb (input, render (fx, input));
    };

    const auto monoGains = shaped (mono);
    // Two channels (2x, 0) average to the same level as the single channel x.
    const auto sameLevel = shaped (stereo (2.0f));
    // Two channels (x, 0) average to half of it.
    const auto halfLevel = shaped (stereo (1.0f));

    double largestDifferenceToHalf = 0.0;

    for (size_t i = 0; i < monoGains.size(); ++i)
    {
        ASSERT_EQ (monoGains[i], sameLevel[i]) << "sample " << i;
        largestDifferenceToHalf = std::max (largestDifferenceToHalf, std::abs (monoGains[i] - halfLevel[i]));
    }

    EXPECT_GT (largestDifferenceToHalf, 1.0);
}
} // namespace
