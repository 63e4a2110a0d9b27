/*
 * Checks the tables that describe effect parameters, and how a slot is addressed through them. One
 * helper tests a single row for use by a slider and a slot, and is applied to the rows of the
 * effect types and to the slot mix. Further tests compare lookup by named parameter with lookup by
 * type and index, ask for rows outside the table, and turn values into text. The last sets named
 * parameters on a chain whose slots hold different types.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/EffectFactory.h"
#include "effects/EffectParamInfo.h"
#include "effects/FxChain.h"

namespace
{
// An empty id is refused before its first character is read. The casts to unsigned char are needed
// because the character functions are undefined for negative values other than EOF.
bool isLowerCamelCase (const std::string& id)
{
    return !id.empty() && std::islower ((unsigned char) id[0]) != 0
           && std::all_of (id.begin(), id.end(), [] (char c) { return std::isalnum ((unsigned char) c) != 0; });
}

/** Expects a row to be usable by a slider and a slot: a name, an identifier, a range with its
    default and step inside, and choices named where it has choices. */
void expectUsable (const ParamInfo& row)
{
    SCOPED_TRACE (row.id);
    EXPECT_TRUE (isLowerCamelCase (row.id));
    EXPECT_STRNE (row.name, "");
    EXPECT_LT (row.minimum, row.maximum);
    EXPECT_GE (row.defaultValue, row.minimum);
    EXPECT_LE (row.defaultValue, row.maximum);
    EXPECT_GT (row.step, 0.0);
    EXPECT_LE (row.step, row.maximum - row.minimum);
    EXPECT_GE (row.decimalPlaces, 0);

    // The floats a slot stores keep inside the range the slider shows.
    EXPECT_GE ((double) row.minimumFloat(), row.minimum - 1.0e-6 * std::abs (row.minimum));
    // The tolerance allows for rounding to float and grows with the limit: 0.02 at 20000, and none
    // at a limit of 0.
    EXPECT_LE ((double) row.maximumFloat(), row.maximum + 1.0e-6 * std::abs (row.maximum));
    EXPECT_EQ (row.clamp (row.defaultFloat()), row.defaultFloat());

    if (row.isChoice())
    {
        EXPECT_EQ (row.step, 1.0);
        // Choices are whole numbers with both ends included, so a range from 0 to 2 needs three
        // names.
        EXPECT_EQ (row.choiceNames().size(), (int) (row.maximum - row.minimum) + 1);
        EXPECT_FALSE (row.choiceNames().contains ({})) << "every choice has a name";
    }
    else
    {
        EXPECT_TRUE (row.choiceNames().isEmpty());
    }
}

TEST (EffectParamInfo, EveryEffectRowHasAStableIdANameAndAUsableRangeWithItsDefaultAndStepInside)
{
    // The loop relies on the effect types being consecutive numbers from distortionEffect to
    // limiterEffect; a type added outside that span would not be checked.
    for (int type = distortionEffect; type <= limiterEffect; ++type)
    {
        SCOPED_TRACE (effectTypeName (type));
        const auto rows = effectParamRows (type);
        ASSERT_EQ (rows.size(), effectParameterCount (type));
        std::set<std::string> ids;

        for (const auto& row : rows)
        {
            expectUsable (row);
            EXPECT_TRUE (ids.insert (row.id).second) << row.id << ": ids are distinct within a type";
        }
    }

    // The mix belongs to the slot and not to an effect type, so the loop above does not reach it.
    expectUsable (EffectParamTable::slotMix);
}

TEST (EffectParamInfo, NamedParametersAddressTheirTypesRowAndTheIndexTheSlotStoresThemAt)
{
    struct Case
    {
        int type, index;
        // Held by reference, because the test below compares addresses. A copy of the row would
        // have the same contents and still fail.
        const ParamInfo& row;
        int rowType, rowIndex;
        const char* id;
    };

    const Case cases[] = {
        { distortionEffect, 0, getEffectParamInfo (DistortionParam::drive), effectTypeOf (DistortionParam::drive),
          effectParamIndex (DistortionParam::drive), "drive" },
        { distortionEffect, 2, getEffectParamInfo (DistortionParam::outputDb), effectTypeOf (DistortionParam::outputDb),
          effectParamIndex (DistortionParam::outputDb), "outputDb" },
        { filterEffect, 0, getEffectParamInfo (FilterParam::type), effectTypeOf (FilterParam::type),
          effectParamIndex (FilterParam::type), "type" },
        { filterEffect, 2, getEffectParamInfo (FilterParam::resonance), effectTypeOf (FilterParam::resonance),
          effectParamIndex (FilterParam::resonance), "resonance" },
        { bitcrusherEffect, 1, getEffectParamInfo (BitcrusherParam::downsample), effectTypeOf (BitcrusherParam::downsample),
          effectParamIndex (BitcrusherParam::downsample), "downsample" },
        { compressorEffect, 1, getEffectParamInfo (CompressorParam::ratio), effectTypeOf (CompressorParam::ratio),
          effectParamIndex (CompressorParam::ratio), "ratio" },
        { compressorEffect, 4, getEffectParamInfo (CompressorParam::makeupDb), effectTypeOf (CompressorParam::makeupDb),
          effectParamIndex (CompressorParam::makeupDb), "makeupDb" },
        { transientShaperEffect, 1, getEffectParamInfo (TransientShaperParam::sustainPercent),
          effectTypeOf (TransientShaperParam::sustainPercent), effectParamIndex (TransientShaperParam::sustainPercent),
          "sustainPercent" },
        { delayEffect, 1, getEffectParamInfo (DelayParam::feedbackPercent), effectTypeOf (DelayParam::feedbackPercent),
          effectParamIndex (DelayParam::feedbackPercent), "feedbackPercent" },
        { reverbEffect, 2, getEffectParamInfo (ReverbParam::width), effectTypeOf (ReverbParam::width),
          effectParamIndex (ReverbParam::width), "width" },
        { limiterEffect, 1, getEffectParamInfo (LimiterParam::releaseMs), effectTypeOf (LimiterParam::releaseMs),
          effectParamIndex (LimiterParam::releaseMs), "releaseMs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.rowType, c.type);
        EXPECT_EQ (c.rowIndex, c.index);
        // Both ways of asking must reach the very same row, not merely an equal one.
        EXPECT_EQ (&c.row, &getEffectParamInfo (c.type, c.index));
        EXPECT_STREQ (c.row.id, c.id);
    }
}

TEST (EffectParamInfo, AskingOutsideTheTableGivesAnEmptyRow)
{
    // Each pair is just past an edge: the empty type, one past the last type, a negative type,
    // index 5 where the compressor's rows end at 4, and a negative index.
    const std::pair<int, int> outside[] = {
        { emptyEffect, 0 }, { numEffectTypes, 0 }, { -1, 0 }, { compressorEffect, 5 }, { delayEffect, -1 }
    };

    for (const auto& [type, index] : outside)
    {
        SCOPED_TRACE (juce::String (type) + "/" + juce::String (index));
        const auto& row = getEffectParamInfo (type, index);
        EXPECT_STREQ (row.id, "");
        EXPECT_EQ (row.defaultFloat(), 0.0f);
    }

    EXPECT_EQ (effectParamRows (emptyEffect).size(), 0);
}

TEST (EffectParamInfo, TheFilterTypeReadsAsItsResponse)
{
    const auto& type = getEffectParamInfo (FilterParam::type);
    EXPECT_EQ (type.choiceNames(), juce::StringArray ({ "Lowpass", "Bandpass", "Highpass" }));
    EXPECT_EQ (type.valueToText (bandpassResponse), "Bandpass");
    // A choice is rounded to the nearest index: 1.8 reads as entry 2, while cutting off the
    // fraction would give entry 1, "Bandpass".
    EXPECT_EQ (type.valueToText (1.8), "Highpass");
    // The number of decimals comes from the row: none for the delay time, so 250.4 loses its
    // fraction, and one for the attack, so 5 keeps its ".0".
    EXPECT_EQ (getEffectParamInfo (DelayParam::timeMs).valueToText (250.4), "250");
    EXPECT_EQ (getEffectParamInfo (CompressorParam::attackMs).valueToText (5.0), "5.0");
}

TEST (FxChain, NamedParametersReachOnlyASlotOfTheirType)
{
    FxChain chain;
    chain.setSlotType (0, delayEffect);
    chain.setSlotType (1, compressorEffect);

    chain.setSlotParameter (0, DelayParam::feedbackPercent, 55.0f);
    chain.setSlotParameter (1, DelayParam::feedbackPercent, 77.0f); // a compressor: left alone
    chain.setSlotParameter (1, CompressorParam::ratio, 8.0f);

    // Feedback and ratio both have index 1 in their own types, so the same place in params holds
    // 55 in the delay slot and 8 in the compressor slot.
    EXPECT_EQ (chain.getSlot (0).params[1], 55.0f);
    EXPECT_EQ (chain.getSlot (1).params[1], 8.0f);
    EXPECT_EQ (chain.getSlotParameter (0, DelayParam::feedbackPercent), 55.0f);
    EXPECT_EQ (chain.getSlotParameter (1, CompressorParam::ratio), 8.0f);
    // Delay time and threshold share index 0. Reading by index alone would return the compressor's
    // threshold here, so the 0 shows that the type is checked first.
    EXPECT_EQ (chain.getSlotParameter (1, DelayParam::timeMs), 0.0f) << "a parameter of another type";
    EXPECT_EQ (chain.getSlotParameter (1, CompressorParam::thresholdDb), effectParamDefault (CompressorParam::thresholdDb));
}
} // namespace
