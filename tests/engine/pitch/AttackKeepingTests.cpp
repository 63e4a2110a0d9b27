#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AttackQuality.h"
#include "KickQuality.h"
#include "engine/KickParamInfo.h"
#include "engine/pitch/PitchEngineType.h"
#include "support/TestAudio.h"

/** What every pitch engine keeps of a kick's attack: a click comes out where it went in and about
    as loud as plain resampling leaves it, and a shifted kick's first milliseconds keep the
    original's envelope (rise, peak, energy and shape), at the rates a session runs at. */
namespace
{
constexpr int blockSize = 128;
constexpr double rates[] = { 44100.0, 96000.0 };
constexpr double clickAtMs = 4.5;
constexpr float clickLevel = 0.5f;
constexpr double clickRenderSeconds = 0.06;  // the click and what any engine could smear it over
constexpr double attackRenderSeconds = 0.15; // the lead-in, the attack and the correlation window

/** One layer holding a sound, its envelope opened at once so that only the engine shapes the
    attack, played once at a shift. */
juce::AudioBuffer<float> renderShifted (const juce::AudioBuffer<float>& sound, double rate, int engineType, double semitones,
                                        double seconds)
{
    test::Rig rig (rate, blockSize, test::Rig::preparedOnDemand);
    rig.load (0, sound, rate);
    auto& params = rig.layer (0).params;
    params.keyTrack = false;
    params.pitchEngine = engineType;
    params.pitch = (float) semitones;
    params.envelope.attackMs = (float) KickParamTable::shortestAttackMs;
    params.envelope.releaseMs = 2000.0f;
    rig.noteOn();
    return rig.renderSeconds (seconds);
}

juce::AudioBuffer<float> click (double rate)
{
    juce::AudioBuffer<float> sound (2, (int) std::lround (0.2 * rate));
    sound.clear();
    const auto at = (int) std::lround (clickAtMs * rate / 1000.0);
    for (int c = 0; c < 2; ++c)
        sound.setSample (c, at, clickLevel);
    return sound;
}

/** A kick resampled by a pitch ratio (length changed), by JUCE's windowed-sinc interpolator:
    the attack plain resampling gives. */
juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& sound, double pitchRatio)
{
    const auto frames = (int) std::floor ((sound.getNumSamples() - 64) / pitchRatio);
    juce::AudioBuffer<float> out (1, frames);
    juce::WindowedSincInterpolator interpolator;
    interpolator.process (pitchRatio, sound.getReadPointer (0), out.getWritePointer (0), frames);
    return out;
}

/** The start of a sound, as long as an attack render: what the attack measures look at, and all
    of it, so the references and the renders are measured alike. Enough is kept past it for
    resampling an octave up. */
juce::AudioBuffer<float> leading (const juce::AudioBuffer<float>& sound, double rate)
{
    const auto frames = std::min (sound.getNumSamples(), (int) std::lround (2.0 * attackRenderSeconds * rate) + 64);
    juce::AudioBuffer<float> out (sound.getNumChannels(), frames);
    for (int c = 0; c < sound.getNumChannels(); ++c)
        out.copyFrom (c, 0, sound, c, 0, frames);
    return out;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

quality::AttackMeasures attackOf (const juce::AudioBuffer<float>& sound, double rate)
{
    return quality::measureAttack (sound.getReadPointer (0), sound.getNumSamples(), rate);
}

/** Each case is one pitch engine. */
class AttackKeeping : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (AttackKeeping, AClickComesOutWhereItWentInAndAboutAsLoud)
{
    // Within 1 ms of its place and at most 3 dB under the mean peak that band-limited resampling
    // leaves of an impulse at the shift (0 dB down, 1/ratio up).
    const auto engine = GetParam();
    for (const auto rate : rates)
        for (int shift = -12; shift <= 12; ++shift)
        {
            SCOPED_TRACE (pitchEngineName (engine) + " at " + juce::String (shift) + " semitones, " + juce::String (rate)
                          + " Hz");
            const auto out = renderShifted (click (rate), rate, engine, shift, clickRenderSeconds);
            const auto loudest = test::peak (out, 0);
            const auto& channel = out.getReadPointer (0);
            const auto at = (int) (std::find_if (channel, channel + out.getNumSamples(),
                                                 [loudest] (float x) { return std::abs (x) >= loudest; })
                                   - channel);
            EXPECT_NEAR (1000.0 * at / rate, clickAtMs, 1.0);
            const auto expected = clickLevel * quality::resampledImpulsePeak (std::exp2 (shift / 12.0));
            EXPECT_GE (test::decibels (loudest / expected), -3.0);
        }
}

TEST_P (AttackKeeping, AShiftedKickKeepsItsAttack)
{
    // Medians over the generated kicks, each shifted and compared with the same layer unshifted:
    // the peak at most 1.5 ms later, the rise at most 1.3 times the original's or plain
    // resampling's plus 1 ms, the first 3 ms at most 1 dB quieter, and, a fifth and a seventh
    // away, the envelope's shape kept (correlation 0.95 or more).
    //
    // The peak and the energy are allowed what a perfect shift needs on top: the same kick made at
    // the shifted pitch. Its body starts at full level, and the Hilbert envelope spreads such a
    // start over a fraction of a period, so a body at half the pitch reads its peak milliseconds
    // later (5 to 8 ms an octave down) with nothing wrong with it; and a body moved up puts less
    // of its first cycle into the first 3 ms (0.6 to 1.5 dB less an octave up).
    const auto engine = GetParam();
    const auto& shapes = quality::generatedKicks();
    for (const auto rate : rates)
    {
        std::vector<juce::AudioBuffer<float>> kicks;
        std::vector<quality::AttackMeasures> originals;
        for (const auto& shape : shapes)
        {
            kicks.push_back (leading (quality::generateKick (shape, rate), rate));
            originals.push_back (attackOf (renderShifted (kicks.back(), rate, engine, 0.0, attackRenderSeconds), rate));
        }

        for (const auto shift : { -12.0, -5.0, 7.0, 12.0 })
        {
            SCOPED_TRACE (pitchEngineName (engine) + " at " + juce::String (shift) + " semitones, " + juce::String (rate)
                          + " Hz");
            const auto ratio = std::exp2 (shift / 12.0);
            std::vector<double> peakLate, riseOver, energy, correlation;
            for (size_t k = 0; k < shapes.size(); ++k)
            {
                auto moved = shapes[k];
                moved.startHz *= ratio;
                moved.endHz *= ratio;
                const auto& original = originals[k];
                const auto perfect = attackOf (leading (quality::generateKick (moved, rate), rate), rate);
                const auto plain = attackOf (resampled (kicks[k], ratio), rate);
                const auto change = quality::compareAttack (
                    original, attackOf (renderShifted (kicks[k], rate, engine, shift, attackRenderSeconds), rate), rate);
                peakLate.push_back (change.peakLateMs - std::max (0.0, perfect.peakMs - original.peakMs));
                riseOver.push_back (change.riseMs - std::max (1.3 * original.riseMs, plain.riseMs + 1.0));
                energy.push_back (change.first3msDb - std::min (0.0, perfect.first3msDb - original.first3msDb));
                correlation.push_back (change.correlation);
            }
            EXPECT_LE (median (peakLate), 1.5);
            EXPECT_LE (median (riseOver), 0.0);
            EXPECT_GE (median (energy), -1.0);
            if (shift == -5.0 || shift == 7.0)
            {
                EXPECT_GE (median (correlation), 0.95);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryEngine, AttackKeeping, ::testing::Range (0, numPitchEngineTypes),
                          [] (const ::testing::TestParamInfo<int>& engine)
                          { return pitchEngineName (engine.param).removeCharacters (" ").toStdString(); });
