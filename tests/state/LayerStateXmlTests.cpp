/*
 * Checks how the attributes of a Layer element turn into layer parameters. The tests read an
 * element with LayerStateXml::readParams into a KickLayerSettings, copy that into LayerParams with
 * applyTo and compare the values found there. Envelope values are held to their ranges, while knob
 * values such as gain and pitch pass through as written. Attributes that are absent read as
 * defaults, with attack time and release level treated apart. Ranges and defaults come from
 * getKickParamInfo, so the expectations follow that table.
 */
#include <gtest/gtest.h>

#include "engine/KickParamInfo.h"
#include "state/LayerStateXml.h"
#include "support/KickParamFields.h"

namespace
{
/** The parameters of a "Layer" element that holds one attribute. */
LayerParams readSingleAttribute (const char* name, double value)
{
    juce::XmlElement element ("Layer");
    element.setAttribute ("index", 2);
    // The attribute holds the number as text, so the exact comparisons in the tests also cover the
    // way through text and back.
    element.setAttribute (name, value);

    KickLayerSettings settings;
    LayerStateXml::readParams (element, settings);
    LayerParams params;
    settings.applyTo (params);
    return params;
}

TEST (LayerStateXml, EnvelopeValuesOutsideTheirRangesReadAsTheNearestEnd)
{
    for (const auto id : test::envelopeParamIds())
    {
        const auto& info = getKickParamInfo (id);
        // The offsets scale with the range, so one set of cases fits parameters of different size.
        // For a range of 0 to 100 they write -100, -0.1, 100.1 and 100100, then 25 and the two
        // ends, which must come back unchanged.
        const auto span = info.maximum - info.minimum;
        SCOPED_TRACE (info.id);

        struct Case
        {
            double written;
            float expected;
        };

        const Case cases[] = {
            { info.minimum - span, info.minimumFloat() },
            { info.minimum - 0.001 * span, info.minimumFloat() },
            { info.maximum + 0.001 * span, info.maximumFloat() },
            { info.maximum + 1000.0 * span, info.maximumFloat() },
            { info.minimum + 0.25 * span, (float) (info.minimum + 0.25 * span) },
            { info.minimum, info.minimumFloat() },
            { info.maximum, info.maximumFloat() },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.written);
            EXPECT_EQ (test::layerParamValue (readSingleAttribute (info.id, c.written), id), c.expected);
        }
    }
}

TEST (LayerStateXml, KnobValuesBeyondTheKnobRangesAreKeptAsWritten)
{
    // The knobs limit what a user sets, but a document may hold more: the reader keeps it.
    const std::pair<LayerParamId, double> cases[] = {
        { LayerParamId::gainDb, 20.0 }, { LayerParamId::gainDb, -60.0 }, { LayerParamId::pan, 1.5 },
        { LayerParamId::pitch, -30.0 }, { LayerParamId::fine, 250.0 },   { LayerParamId::delayMs, 400.0 },
    };

    for (const auto& [id, written] : cases)
    {
        const auto& info = getKickParamInfo (id);
        SCOPED_TRACE (std::string (info.id) + " " + std::to_string (written));
        // Should a range in the table grow to take in one of these values, the case would no
        // longer show anything, so the test stops here rather than pass.
        ASSERT_FALSE (info.minimum <= written && written <= info.maximum) << "the case must lie outside the knob's range";
        EXPECT_EQ (test::layerParamValue (readSingleAttribute (info.id, written), id), (float) written);
    }
}

TEST (LayerStateXml, AnEmptyElementReadsTheDefaultsExceptTheDocumentsOwn)
{
    const juce::XmlElement element ("Layer");
    KickLayerSettings settings;
    // Both start away from the values expected below, which shows that an absent attribute
    // overwrites what the settings held instead of leaving it.
    settings.envelope.attackMs = 40.0f;
    settings.envelope.releaseLevel = 0.7f;
    LayerStateXml::readParams (element, settings);
    LayerParams params;
    settings.applyTo (params);

    // attackMs and releaseLevel are not in this list because their values for an absent attribute
    // are checked separately at the end.
    const LayerParamId stored[] = { LayerParamId::gainDb,       LayerParamId::pan,          LayerParamId::pitch,
                                    LayerParamId::fine,         LayerParamId::delayMs,      LayerParamId::pitchEngine,
                                    LayerParamId::keyTrack,     LayerParamId::phase,        LayerParamId::attackShape,
                                    LayerParamId::attackBias,   LayerParamId::attackLevel,  LayerParamId::decayMs,
                                    LayerParamId::decayShape,   LayerParamId::decayBias,    LayerParamId::decayLevel,
                                    LayerParamId::sustainLevel, LayerParamId::sustainShape, LayerParamId::sustainBias,
                                    LayerParamId::releaseMs,    LayerParamId::releaseShape, LayerParamId::releaseBias,
                                    LayerParamId::tailShape,    LayerParamId::tailBias };

    for (const auto id : stored)
    {
        SCOPED_TRACE (getKickParamInfo (id).id);
        EXPECT_EQ (test::layerParamValue (params, id), (float) getKickParamInfo (id).defaultValue);
    }

    // A document without them starts the attack as fast as it goes and releases into silence.
    EXPECT_EQ (params.envelope.attackMs.get(), getKickParamInfo (LayerParamId::attackMs).minimumFloat());
    EXPECT_EQ (params.envelope.releaseLevel.get(), 0.0f);
}
} // namespace
