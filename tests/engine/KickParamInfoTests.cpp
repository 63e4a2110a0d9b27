/*
 * Holds the parameter table, read through getKickParamInfo, against fixed numbers and against the
 * code that depends on it. The helpers gather the rows of the layer, master and session groups and
 * work out whether a step fits its range. The earlier tests look at the table alone: ranges, ids,
 * host ids and the text of a value. The later ones build layers, master settings, session objects
 * and a processor and compare what these hold with the rows, so that a default or limit written
 * down in two places cannot drift apart unnoticed. Loops cast a running index to an identifier,
 * which needs the identifiers to count up from zero without gaps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/KickParamInfo.h"
#include "engine/Layer.h"
#include "engine/SidechainTrigger.h"
#include "engine/ThudcraftAudioProcessor.h"
#include "state/MasterKnobs.h"
#include "support/KickParamFields.h"
#include "support/TestAudio.h"

namespace
{
// Joins the three groups of rows into one list, so a rule for the whole table is written once. The
// pointers aim at the rows that getKickParamInfo refers to; nothing is copied.
std::vector<const KickParamInfo*> everyDescriptor()
{
    std::vector<const KickParamInfo*> all;

    for (int i = 0; i < numLayerParams; ++i)
        all.push_back (&getKickParamInfo ((LayerParamId) i));

    for (int i = 0; i < numMasterParams; ++i)
        all.push_back (&getKickParamInfo ((MasterParamId) i));

    for (int i = 0; i < numSessionParams; ++i)
        all.push_back (&getKickParamInfo ((SessionParamId) i));

    return all;
}

/** Digits after the point that a step needs, as a knob counts them for its text. */
int decimalsOfStep (double step)
{
    // Scales the step to a whole number of ten-millionths, which drops the binary rounding error
    // of a value such as 0.01. The result must fit an int, so this suits steps up to about 214.
    auto scaled = std::abs (juce::roundToInt (step * 10000000.0));
    int decimals = 7;

    // Each trailing zero is a digit the step does not need. A step of 0.01 becomes 100000, whose
    // five zeros bring 7 down to 2; a step of 1 becomes 10000000 and ends at 0. The test on
    // decimals also stops the loop for a step of zero, which would otherwise divide forever.
    for (; scaled % 10 == 0 && decimals > 0; scaled /= 10)
        --decimals;

    return decimals;
}

/** Whether value lies on the grid of whole steps from the minimum. */
bool onStepGrid (const KickParamInfo& info, double value)
{
    // The step must not be zero here; the caller checks that first. For a range of -10 to 10 in
    // steps of 0.01, the maximum lies 2000 steps from the minimum.
    const auto steps = (value - info.minimum) / info.step;
    // The tolerance is a millionth of a step. Decimal steps such as 0.01 have no exact binary
    // form, so the quotient can miss a whole number by a tiny amount.
    return std::abs (steps - std::round (steps)) < 1.0e-6;
}

// Walks every row once and checks what must hold whatever its numbers are. The numbers themselves
// are pinned in RangesDefaultsAndStepsAreThoseOfTheKick.
TEST (KickParamInfo, EveryDescriptorHasANameAUsableRangeAndADefaultInside)
{
    for (const auto* info : everyDescriptor())
    {
        SCOPED_TRACE (info->id);
        EXPECT_STRNE (info->name, "");
        EXPECT_LT (info->minimum, info->maximum);
        EXPECT_GE (info->defaultValue, info->minimum);
        EXPECT_LE (info->defaultValue, info->maximum);
        // Zero is a valid step and means that the row has no grid, as with attackMs; the grid
        // checks further down leave such rows out.
        EXPECT_GE (info->step, 0.0);
        EXPECT_LE (info->step, info->maximum - info->minimum);

        // The float the engine stores must not leave the range that the knob shows.
        EXPECT_EQ (info->clamp (info->minimumFloat() - 1000.0f), info->minimumFloat());
        EXPECT_EQ (info->clamp (info->maximumFloat() + 1000.0f), info->maximumFloat());
        // A default must come through clamp unchanged to the last bit, or a fresh value would
        // already differ from its row.
        EXPECT_EQ (info->clamp ((float) info->defaultValue), (float) info->defaultValue);

        if (info->step > 0.0)
        {
            // A knob snaps to the grid from its minimum: the ends and the default must lie on it,
            // and a knob's text shows as many digits as its step has.
            EXPECT_TRUE (onStepGrid (*info, info->maximum));
            EXPECT_TRUE (onStepGrid (*info, info->defaultValue));

            // The digit count is held to the step only for rows shown as plain decimals; rows with
            // another display, or without a step, are not bound by it.
            if (info->display == KickParamInfo::Display::decimal)
            {
                EXPECT_EQ (info->decimalPlaces, decimalsOfStep (info->step));
            }
        }
    }
}

// Compares the ids in sequence, so inserting, renaming or moving an identifier shows up here. The
// lists are written out by hand on purpose: taken from the table, they would agree with any
// mistake in it.
TEST (KickParamInfo, IdsNameTheFieldsInTheOrderOfTheIdentifiers)
{
    const char* const layerIds[] = { "gainDb",      "pan",          "pitch",        "fine",        "delayMs",    "rootNote",
                                     "pitchEngine", "keyTrack",     "phase",        "mute",        "solo",       "attackMs",
                                     "attackShape", "attackBias",   "attackLevel",  "decayMs",     "decayShape", "decayBias",
                                     "decayLevel",  "sustainLevel", "sustainShape", "sustainBias", "releaseMs",  "releaseShape",
                                     "releaseBias", "releaseLevel", "tailShape",    "tailBias" };
    const char* const masterIds[] = {
        "volumeDb", "pitchSemi", "fineCents", "pan", "pogoAmount", "stretchRatio", "stretchSplitMs"
    };

    // These stop the test on a mismatch, because the loops below index the lists by the table's
    // counts and would read past the end of a shorter list.
    ASSERT_EQ ((int) std::size (layerIds), numLayerParams);
    ASSERT_EQ ((int) std::size (masterIds), numMasterParams);

    for (int i = 0; i < numLayerParams; ++i)
        EXPECT_STREQ (getKickParamInfo ((LayerParamId) i).id, layerIds[i]);

    for (int i = 0; i < numMasterParams; ++i)
        EXPECT_STREQ (getKickParamInfo ((MasterParamId) i).id, masterIds[i]);
}

TEST (KickParamInfo, HostIdsAreDistinctForEveryLayerAndTheMasterAndStaySimpleWords)
{
    // A set drops duplicates, so its size reaches the full count only if no two host ids are
    // equal. The group prefix matters: pan is an id of both a layer and the master, kept apart as
    // layer3_pan and master_pan.
    std::set<juce::String> hostIds;

    for (int layer = 0; layer < Layer::numLayers; ++layer)
        for (int i = 0; i < numLayerParams; ++i)
            hostIds.insert (layerParamHostId ((LayerParamId) i, layer));

    for (int i = 0; i < numMasterParams; ++i)
        hostIds.insert (masterParamHostId ((MasterParamId) i));

    EXPECT_EQ (hostIds.size(), (size_t) (Layer::numLayers * numLayerParams + numMasterParams));
    // The number in a host id is the layer's index counted from zero, so index 3 gives layer3.
    EXPECT_EQ (layerParamHostId (LayerParamId::gainDb, 3), "layer3_gainDb");
    EXPECT_EQ (masterParamHostId (MasterParamId::pan), "master_pan");

    for (const auto& id : hostIds)
        EXPECT_TRUE (id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")) << id;
}

/** The numbers the kick has always been built with: every part that reads the table relies on
    them, so a slip in one row would change the sound, the presets and the knobs at once. */
TEST (KickParamInfo, RangesDefaultsAndStepsAreThoseOfTheKick)
{
    struct Case
    {
        const KickParamInfo& info;
        double minimum, maximum, defaultValue, step;
    };

    // The values are compared exactly, so write each literal here as the table has it. A step of
    // 0.0 marks a row without a grid.
    const Case cases[] = {
        { getKickParamInfo (LayerParamId::gainDb), -10.0, 10.0, 0.0, 0.01 },
        { getKickParamInfo (LayerParamId::pan), -1.0, 1.0, 0.0, 0.01 },
        { getKickParamInfo (LayerParamId::pitch), -12.0, 12.0, 0.0, 0.01 },
        { getKickParamInfo (LayerParamId::fine), -100.0, 100.0, 0.0, 0.01 },
        { getKickParamInfo (LayerParamId::delayMs), 0.0, 200.0, 0.0, 0.01 },
        { getKickParamInfo (LayerParamId::rootNote), 0.0, 127.0, 60.0, 1.0 },
        { getKickParamInfo (LayerParamId::pitchEngine), 0.0, 3.0, 1.0, 1.0 },
        { getKickParamInfo (LayerParamId::attackMs), 0.1, 5000.0, 15.0, 0.0 },
        { getKickParamInfo (LayerParamId::decayMs), 1.0, 10000.0, 150.0, 0.0 },
        { getKickParamInfo (LayerParamId::releaseMs), 1.0, 10000.0, 250.0, 0.0 },
        { getKickParamInfo (LayerParamId::sustainShape), -1.0, 1.0, 0.0, 0.0 },
        { getKickParamInfo (LayerParamId::tailBias), 0.02, 0.98, 0.5, 0.0 },
        { getKickParamInfo (LayerParamId::releaseLevel), 0.0, 1.0, 1.0, 0.0 },
        { getKickParamInfo (MasterParamId::volumeDb), -30.0, 10.0, 0.0, 0.1 },
        { getKickParamInfo (MasterParamId::pitchSemi), -24.0, 24.0, 0.0, 0.01 },
        { getKickParamInfo (MasterParamId::fineCents), -100.0, 100.0, 0.0, 0.01 },
        { getKickParamInfo (MasterParamId::pan), -1.0, 1.0, 0.0, 0.01 },
        { getKickParamInfo (MasterParamId::pogoAmount), -0.2, 0.2, 0.0, 0.001 },
        { getKickParamInfo (MasterParamId::stretchRatio), 0.5, 2.0, 1.0, 0.01 },
        { getKickParamInfo (MasterParamId::stretchSplitMs), 50.0, 800.0, 350.0, 0.01 },
        { getKickParamInfo (SessionParamId::loopBpm), 20.0, 999.0, 150.0, 1.0 },
        { getKickParamInfo (SessionParamId::interruptFadeMs), 0.0, 500.0, 150.0, 1.0 },
        { getKickParamInfo (SessionParamId::sidechainChannel), 1.0, 16.0, 16.0, 1.0 },
        { getKickParamInfo (SessionParamId::sidechainNote), 0.0, 127.0, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.info.id);
        EXPECT_EQ (c.info.minimum, c.minimum);
        EXPECT_EQ (c.info.maximum, c.maximum);
        EXPECT_EQ (c.info.defaultValue, c.defaultValue);
        EXPECT_EQ (c.info.step, c.step);
    }

    // Shapes, biases and levels share their ranges over the five stages.
    for (const auto id : test::envelopeParamIds())
    {
        const auto& info = getKickParamInfo (id);
        const juce::String name (info.id);
        SCOPED_TRACE (info.id);

        // The ending of the id chooses the expected range: attackShape must run from -1 to 1 and
        // start at 0. An envelope id with none of the four endings fails in the last branch, so a
        // new kind of parameter needs a rule here. Times differ from stage to stage and only have
        // their ending checked.
        if (name.endsWith ("Shape"))
            EXPECT_TRUE (info.minimum == -1.0 && info.maximum == 1.0 && info.defaultValue == 0.0);
        else if (name.endsWith ("Bias"))
            EXPECT_TRUE (info.minimum == 0.02 && info.maximum == 0.98 && info.defaultValue == 0.5);
        else if (name.endsWith ("Level"))
            EXPECT_TRUE (info.minimum == 0.0 && info.maximum == 1.0 && info.defaultValue == 1.0);
        else
            EXPECT_TRUE (name.endsWith ("Ms"));
    }
}

TEST (KickParamInfo, ValuesReadAsTheKnobsNoteBoxesAndEngineBoxShowThem)
{
    struct Case
    {
        const KickParamInfo& info;
        double value;
        const char* text;
    };

    // Decimal rows show a fixed number of digits, zeros included: -3.5 reads "-3.50" at two digits
    // and "-6.0" at one. Rows without a step still have a digit count of their own, as attackMs
    // and decayBias show. Notes count octaves from -2, so 60 is 60 / 12 - 2 = 3, hence C3, and 127
    // is ten octaves and seven semitones up, hence G8.
    const Case cases[] = {
        { getKickParamInfo (LayerParamId::gainDb), -3.5, "-3.50" },
        { getKickParamInfo (LayerParamId::pan), 0.3, "0.30" },
        { getKickParamInfo (LayerParamId::delayMs), 120.0, "120.00" },
        { getKickParamInfo (MasterParamId::volumeDb), -6.0, "-6.0" },
        { getKickParamInfo (MasterParamId::pogoAmount), 0.05, "0.050" },
        { getKickParamInfo (MasterParamId::stretchSplitMs), 350.0, "350.00" },
        { getKickParamInfo (LayerParamId::attackMs), 0.1, "0.1" },
        { getKickParamInfo (LayerParamId::decayBias), 0.5, "0.50" },
        { getKickParamInfo (LayerParamId::rootNote), 60.0, "C3" },
        { getKickParamInfo (LayerParamId::rootNote), 61.0, "C#3" },
        { getKickParamInfo (LayerParamId::rootNote), 0.0, "C-2" },
        { getKickParamInfo (LayerParamId::rootNote), 11.0, "B-2" },
        { getKickParamInfo (LayerParamId::rootNote), 127.0, "G8" },
        { getKickParamInfo (LayerParamId::pitchEngine), 0.0, "RubberBand" },
        { getKickParamInfo (LayerParamId::pitchEngine), 1.0, "Spectral" },
        { getKickParamInfo (LayerParamId::pitchEngine), 3.0, "Granular" },
        { getKickParamInfo (LayerParamId::mute), 1.0, "On" },
        { getKickParamInfo (LayerParamId::phase), 0.0, "Off" },
        { getKickParamInfo (SessionParamId::sidechainNote), 36.0, "C1" },
        { getKickParamInfo (SessionParamId::loopBpm), 128.0, "128" },
    };

    for (const auto& c : cases)
    {
        // Several cases share an id, so the value goes into the trace as well to tell them apart.
        SCOPED_TRACE (std::string (c.info.id) + " " + std::to_string (c.value));
        EXPECT_EQ (c.info.valueToText (c.value), c.text);
    }
}

TEST (KickParamInfo, NewLayersAndMasterStartAtTheDefaults)
{
    for (int index = 0; index < Layer::numLayers; ++index)
    {
        // Built anew for each index, because layerParamDefault takes the layer into account:
        // keyTrack starts at 0 on layers 0 to 2 and at 1 from layer 3 on.
        const Layer layer (index);

        for (int i = 0; i < numLayerParams; ++i)
        {
            const auto id = (LayerParamId) i;
            SCOPED_TRACE (layerParamHostId (id, index).toStdString());
            EXPECT_EQ (test::layerParamValue (layer.params, id), (float) layerParamDefault (id, index));
        }
    }

    // Only the bass layers start tracking the key.
    for (int index = 0; index < Layer::numLayers; ++index)
        EXPECT_EQ (layerParamDefault (LayerParamId::keyTrack, index), index >= 3 ? 1.0 : 0.0);

    const MasterParams master;
    for (int i = 0; i < numMasterParams; ++i)
    {
        const auto id = (MasterParamId) i;
        SCOPED_TRACE (masterParamHostId (id).toStdString());
        EXPECT_EQ (test::masterParamValue (master, id), (float) getKickParamInfo (id).defaultValue);
    }

    // A preset without master knobs sets them to these defaults.
    MasterParams fromPreset;
    // The volume and the other knobs are first moved off their defaults; otherwise a call to
    // applyTo that did nothing would pass. No master default is 4 or 0.123.
    fromPreset.volumeDb = 4.0f;
    for (auto* knob : { &fromPreset.pitchSemi, &fromPreset.fineCents, &fromPreset.pan, &fromPreset.pogoAmount,
                        &fromPreset.stretchRatio, &fromPreset.stretchSplitMs })
        *knob = 0.123f;

    MasterKnobs{}.applyTo (fromPreset);
    // Starts at pitchSemi to skip volumeDb, which comes first among the identifiers and is
    // expected to keep its 4 dB.
    for (int i = (int) MasterParamId::pitchSemi; i < numMasterParams; ++i)
        EXPECT_EQ (test::masterParamValue (fromPreset, (MasterParamId) i),
                   (float) getKickParamInfo ((MasterParamId) i).defaultValue);
    EXPECT_EQ (fromPreset.volumeDb, 4.0f) << "presets leave the output volume alone";
}

TEST (KickParamInfo, TheSessionSettingsStartAtTheirRowsDefaults)
{
    // Both objects are built without arguments, so what they hold is their own initial values,
    // compared here with the table's rows.
    const LoopOnHold loop;
    const SidechainTrigger sidechain;
    EXPECT_EQ (loop.loopBpm.get(), getKickParamInfo (SessionParamId::loopBpm).defaultFloat());
    EXPECT_EQ (sidechain.sidechainChannel.get(), (int) getKickParamInfo (SessionParamId::sidechainChannel).defaultValue);
    EXPECT_EQ (sidechain.sidechainNote.get(), (int) getKickParamInfo (SessionParamId::sidechainNote).defaultValue);
    // The interrupt fade is compared through the processor's constants, which must equal the row's
    // default of 150 ms and its maximum of 500 ms.
    EXPECT_EQ (ThudcraftAudioProcessor::defaultInterruptFadeMs,
               getKickParamInfo (SessionParamId::interruptFadeMs).defaultFloat());
    EXPECT_EQ (ThudcraftAudioProcessor::maxInterruptFadeMs, getKickParamInfo (SessionParamId::interruptFadeMs).maximumFloat());
    EXPECT_EQ (LoopOnHold::minTempoBpm, getKickParamInfo (SessionParamId::loopBpm).minimumFloat());
}

TEST (KickParamInfo, ControllersSweepEachMasterKnobAcrossItsRange)
{
    // Each pair ties a MIDI controller number to the one master knob it moves. All seven master
    // knobs are listed.
    const std::pair<int, MasterParamId> controllers[] = {
        { 7, MasterParamId::volumeDb },        { 20, MasterParamId::pitchSemi },
        { 21, MasterParamId::fineCents },      { 10, MasterParamId::pan },
        { 22, MasterParamId::pogoAmount },     { 23, MasterParamId::stretchRatio },
        { 24, MasterParamId::stretchSplitMs },
    };

    // One processor serves all the pairs. Each knob is read straight after its own controller
    // message, so values left by earlier pairs do not matter.
    test::Rig rig;

    for (const auto& [controller, id] : controllers)
    {
        const auto& info = getKickParamInfo (id);
        SCOPED_TRACE (info.id);

        for (const auto value : { 0, 64, 127 })
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
            juce::AudioBuffer<float> block (2, 64);
            // The message sits at sample 0 of the block, and the knob is read once processBlock
            // has returned, so the change must arrive within that same block.
            rig.processor.processBlock (block, midi);

            // The range is spread evenly over 0 to 127. For volumeDb, 64 gives -30 + 40 * 64 / 127
            // = -9.84 dB, slightly above the middle of the range, since 64 is just over half of
            // 127.
            const auto expected = info.minimum + (info.maximum - info.minimum) * value / 127.0;
            const auto got = test::masterParamValue (rig.processor.masterParams(), id);

            // The two ends must be hit exactly, so that a controller can reach the knob's limits.
            // Between them a hundred-thousandth of the range is allowed for float rounding, 0.0004
            // dB for the volume.
            if (value == 0 || value == 127)
                EXPECT_EQ (got, value == 0 ? info.minimumFloat() : info.maximumFloat()); // exactly the ends
            else
                EXPECT_NEAR (got, expected, 1.0e-5 * (info.maximum - info.minimum));
        }
    }
}
} // namespace
