#include <gtest/gtest.h>

#include "engine/Envelope.h"
#include "engine/EnvelopeCurves.h"
#include "engine/KickParamInfo.h"
#include "support/TestAudio.h"

namespace
{
struct CurveCase
{
    float t, shape, bias, expected;
};

TEST (EnvelopeCurves, StageCurveMatchesTheBezierFigures)
{
    const CurveCase cases[] = {
        { 0.3f, 0.5f, 0.3f, 0.4674f }, { 0.25f, 1.0f, 0.2f, 0.6317f }, { 0.0f, 0.7f, 0.4f, 0.0f },
        { 1.0f, -0.7f, 0.4f, 1.0f },   { 1.5f, 0.5f, 0.5f, 1.0f }, // t is clamped
        { -0.5f, 0.5f, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "t " << c.t << " shape " << c.shape << " bias " << c.bias);
        EXPECT_NEAR (stageCurve (c.t, c.shape, c.bias), c.expected, 0.0001f);
    }

    EXPECT_FLOAT_EQ (curvePoint (0.5f, 0.3f), 0.65f);
    EXPECT_FLOAT_EQ (curvePoint (1.0f, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ (curvePoint (-1.0f, 0.3f), 0.0f);
}

TEST (EnvelopeCurves, ShapeZeroIsStraightAndFullShapesAreParabolas)
{
    for (float t = 0.0f; t <= 1.0f; t += 0.05f)
    {
        SCOPED_TRACE (t);
        for (float bias : { 0.02f, 0.3f, 0.5f, 0.98f })
            EXPECT_FLOAT_EQ (stageCurve (t, 0.0f, bias), t);

        EXPECT_NEAR (stageCurve (t, 1.0f, 0.5f), 1.0f - (1.0f - t) * (1.0f - t), 1.0e-5f);
        EXPECT_NEAR (stageCurve (t, -1.0f, 0.5f), t * t, 1.0e-5f);
    }
}

TEST (EnvelopeCurves, ShapeAndBiasAreHeldToTheRangesOfTheirParameters)
{
    const std::pair<LayerParamId, LayerParamId> stages[] = {
        { LayerParamId::attackShape, LayerParamId::attackBias },   { LayerParamId::decayShape, LayerParamId::decayBias },
        { LayerParamId::sustainShape, LayerParamId::sustainBias }, { LayerParamId::releaseShape, LayerParamId::releaseBias },
        { LayerParamId::tailShape, LayerParamId::tailBias },
    };

    for (const auto& [shapeId, biasId] : stages)
    {
        const auto& shape = getKickParamInfo (shapeId);
        const auto& bias = getKickParamInfo (biasId);
        SCOPED_TRACE (bias.id);

        // With a straight shape the control point sits at the bias, so it shows where the bias was held.
        EXPECT_EQ (curvePoint (0.0f, bias.minimumFloat() - 0.5f), bias.minimumFloat());
        EXPECT_EQ (curvePoint (0.0f, bias.maximumFloat() + 0.5f), bias.maximumFloat());
        EXPECT_EQ (curvePoint (shape.maximumFloat() + 3.0f, 0.3f), curvePoint (shape.maximumFloat(), 0.3f));
        EXPECT_EQ (curvePoint (shape.minimumFloat() - 3.0f, 0.3f), curvePoint (shape.minimumFloat(), 0.3f));

        for (const auto t : { 0.1f, 0.4f, 0.9f })
        {
            EXPECT_EQ (stageCurve (t, 0.6f, -1.0f), stageCurve (t, 0.6f, bias.minimumFloat()));
            EXPECT_EQ (stageCurve (t, -0.6f, 2.0f), stageCurve (t, -0.6f, bias.maximumFloat()));
        }
    }
}

TEST (EnvelopeCurves, SustainEndFollowsMarkerOrGuard)
{
    EnvelopeParams params;

    // Default times and no marker on a 1 s sample: 15 + 150 + 6 % of 1000.
    EXPECT_FLOAT_EQ (sustainEndMs (params, 0.0f, -1.0f, 1000.0), 225.0f);
    // The guard is held between 20 and 150 ms; an unknown length counts as 500 ms.
    EXPECT_FLOAT_EQ (sustainEndMs (params, 0.0f, -1.0f, 100.0), 185.0f);
    EXPECT_FLOAT_EQ (sustainEndMs (params, 0.0f, -1.0f, 10000.0), 315.0f);
    EXPECT_FLOAT_EQ (sustainEndMs (params, 0.0f, -1.0f, 0.5), 195.0f);
    // A marker is used as it is, but never before the decay ends.
    EXPECT_FLOAT_EQ (sustainEndMs (params, 0.0f, 400.0f, 1000.0), 400.0f);
    EXPECT_FLOAT_EQ (sustainEndMs (params, 10.0f, 50.0f, 1000.0), 175.0f);
}

TEST (Envelope, StartDerivesSustainAndTailFromTheMarkers)
{
    EnvelopeParams params;
    Envelope envelope (params);
    envelope.prepare (44100.0);

    envelope.start (sustainEndMs (params, 0.0f, -1.0f, 1000.0), 1000.0f, 0.0f);

    EXPECT_FLOAT_EQ (params.sustainMs, 60.0f);
    EXPECT_FLOAT_EQ (params.tailMs, 525.0f);
    EXPECT_EQ (envelope.getStage(), Envelope::attack);

    // An end marker before the end of the release leaves a 1 ms tail.
    envelope.start (225.0f, 300.0f, 0.0f);
    EXPECT_FLOAT_EQ (params.tailMs, 1.0f);
}

TEST (Envelope, RunsThroughAllStagesToIdle)
{
    EnvelopeParams params;
    params.attackMs = 0.1f;
    params.attackLevel = 0.8f;
    params.decayMs = 1.0f;
    params.decayLevel = 0.6f;
    params.sustainLevel = 0.5f;
    params.releaseMs = 1.0f;
    params.releaseLevel = 0.4f;

    Envelope envelope (params);
    envelope.prepare (44100.0);
    envelope.start (2.1f, 4.1f, 0.0f); // sustain 1 ms, tail 1 ms

    // 0.1 ms at 44100 Hz is 4.41 samples: five outputs, the fifth already at the attack level.
    std::vector<float> attack;
    for (int i = 0; i < 5; ++i)
        attack.push_back (envelope.next());

    EXPECT_FLOAT_EQ (attack[0], 0.0f);
    EXPECT_LT (attack[3], 0.8f);
    EXPECT_FLOAT_EQ (attack[4], 0.8f);
    EXPECT_EQ (envelope.getStage(), Envelope::decay);

    int samples = 5;
    std::vector<float> stageEnds;
    int stage = envelope.getStage();

    while (!envelope.isIdle() && samples < 1000)
    {
        const auto level = envelope.next();
        ++samples;

        if (envelope.getStage() != stage)
        {
            stageEnds.push_back (level);
            stage = envelope.getStage();
        }
    }

    ASSERT_EQ (stageEnds.size(), 4u);
    EXPECT_FLOAT_EQ (stageEnds[0], 0.6f); // decay reaches the decay level
    EXPECT_FLOAT_EQ (stageEnds[1], 0.5f);
    EXPECT_FLOAT_EQ (stageEnds[2], 0.4f);
    EXPECT_FLOAT_EQ (stageEnds[3], 0.0f);
    // Stages of 4.41 and 4 x 44.1 samples, each ending at the first whole sample past its length.
    EXPECT_EQ (samples, 5 + 4 * 45);
}

TEST (Envelope, ReleaseFadesLinearlyFromTheCurrentLevel)
{
    EnvelopeParams params;
    params.attackMs = 0.1f;
    Envelope envelope (params);
    envelope.prepare (44100.0);
    envelope.start (5000.0f, 6000.0f, 0.0f);

    for (int i = 0; i < 100; ++i)
        envelope.next();

    envelope.releaseFade (10.0f); // 441 samples
    std::vector<float> levels;
    while (!envelope.isIdle())
        levels.push_back (envelope.next());

    ASSERT_EQ (levels.size(), 441u);
    EXPECT_FLOAT_EQ (levels[0], 1.0f);
    EXPECT_NEAR (levels[220], 1.0f - 220.0f / 441.0f, 1.0e-5f);
    EXPECT_EQ (envelope.getLevel(), 0.0f);

    // Releasing an idle envelope does nothing.
    envelope.releaseFade (10.0f);
    EXPECT_TRUE (envelope.isIdle());
}

TEST (Envelope, RestartBeginsTheAttackAtTheCurrentLevel)
{
    EnvelopeParams params;
    params.attackMs = 10.0f;
    params.attackLevel = 0.8f;
    Envelope envelope (params);
    envelope.prepare (44100.0);
    envelope.start (5000.0f, 6000.0f, 0.0f);

    for (int i = 0; i < 441; ++i)
        envelope.next();

    ASSERT_FLOAT_EQ (envelope.getLevel(), 0.8f);
    params.attackLevel = 1.0f;
    envelope.start (5000.0f, 6000.0f, 0.0f);
    EXPECT_FLOAT_EQ (envelope.next(), 0.8f);
    EXPECT_GT (envelope.next(), 0.8f);
}

TEST (Envelope, FitHoldsFullLevelUntilTheAudibleEnd)
{
    // A tone at full level for 300 ms, then 60 dB down until the sample ends at 1 s.
    constexpr double rate = 44100.0;
    auto audio = test::sine (100.0, 1.0, rate, 0.5f);
    for (int i = (int) (0.3 * rate); i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, audio.getSample (0, i) * 0.001f);

    EnvelopeParams params;
    params.attackShape = 0.4f;
    const auto marker = Envelope::fitToSample (params, audio, rate, 0.0f);

    EXPECT_FLOAT_EQ (params.attackMs, 0.1f);
    EXPECT_NEAR (params.decayMs, 100.0f, 1.0f);
    EXPECT_NEAR (marker, 200.0f, 1.0f);
    EXPECT_NEAR (params.releaseMs, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ (params.attackShape, 0.4f); // shapes are left alone

    Envelope envelope (params);
    envelope.prepare (rate);
    envelope.start (sustainEndMs (params, 0.0f, marker, 1000.0), 1000.0f, 0.0f);
    EXPECT_NEAR (params.tailMs, 700.0f, 1.0f);
}

TEST (Envelope, FitOnSilenceOrNothingKeepsAGuard)
{
    EnvelopeParams params;
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();

    // Silence is audible to its end: the whole second.
    EXPECT_NEAR (Envelope::fitToSample (params, silence, 44100.0, 0.0f), 0.1f + 2.0f * 999.9f / 3.0f, 0.01f);

    // No audio at all: the end is a 30 ms guard after the attack (an unknown length counts as 500 ms).
    juce::AudioBuffer<float> empty;
    const auto marker = Envelope::fitToSample (params, empty, 44100.0, 0.0f);
    EXPECT_NEAR (params.decayMs, 10.0f, 0.001f);
    EXPECT_NEAR (marker, 0.1f + 20.0f, 0.001f);
}
} // namespace
