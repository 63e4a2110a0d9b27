/*
 * Tests the kick as a plain value that can be copied, compared and handed to a processor. busyKick
 * supplies the starting point for most checks: one shared sample on two layers, a missing path on
 * a third and changed settings throughout. The first test alters one thing at a time and expects
 * inequality, the second walks the field lists of KickFields and the way through LayerParams and
 * back, and the last sends a kick through setKick and kick(). Samples compare by identity, so a
 * test that expects equality must copy a kick and not build a second one.
 */
#include <functional>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "engine/Kick.h"
#include "engine/ThudcraftAudioProcessor.h"
#include "support/KickValues.h"
#include "support/TestAudio.h"

/** The kick as a value: which changes make two kicks differ, the one list of fields that copying
    and comparing run on, and a processor handing back the kick it was given. */
namespace
{
constexpr double rate = 44100.0;

// Makes a new sample object with a new id on each call, so two calls with the same frequency give
// samples that count as different. The audio is generated in memory; the path is only a label that
// later checks read back.
SampleHandover::SharedSample makeSample (double hz)
{
    auto sample = std::make_shared<LayerSample>();
    sample->audio = test::sine (hz, 0.2, rate, 0.5f, 2);
    sample->fileRate = rate;
    sample->file = "/samples/tone.wav";
    sample->id = LayerSample::makeId();
    return sample;
}

/** A kick with a sample on two layers and every stored setting off its default. */
Kick busyKick()
{
    Kick kick;
    // This comes first, so the samples and the missing path set below are what the finished kick
    // holds.
    test::changeEveryStoredSetting (kick);
    kick.layers[0].sample = makeSample (80.0);
    // Layers 0 and 3 share one object, which lets the tests replace or clear it on one layer and
    // see that the other is unaffected.
    kick.layers[3].sample = kick.layers[0].sample;
    kick.layers[4].missingSample = "%LibraryPath%\\Sub\\gone.wav";
    return kick;
}

TEST (Kick, EqualityNoticesAChangeOfEveryKind)
{
    struct Case
    {
        const char* name;
        std::function<void (Kick&)> change;
    };

    // Each change has to move the value away from what busyKick holds. Most do so relative to the
    // current value; those that assign a fixed one, such as rootDetected, loopOnHold and
    // emptyEffect, rely on busyKick holding something else. Keep that in mind when editing
    // changeEveryStoredSetting.
    const Case cases[] = {
        { "another sample with the same audio and path", [] (Kick& k) { k.layers[0].sample = makeSample (80.0); } },
        { "no sample", [] (Kick& k) { k.layers[3].sample = nullptr; } },
        { "an empty sample for a loaded one", [] (Kick& k) { k.layers[0].sample = std::make_shared<LayerSample>(); } },
        { "the missing sample's path", [] (Kick& k) { k.layers[4].missingSample = "%LibraryPath%\\Sub\\other.wav"; } },
        { "a gain", [] (Kick& k) { k.layers[1].settings.gainDb += 0.5f; } },
        { "a flag", [] (Kick& k) { k.layers[2].settings.phase = !k.layers[2].settings.phase; } },
        { "a pitch engine", [] (Kick& k) { k.layers[2].settings.pitchEngine += 1; } },
        { "an envelope time", [] (Kick& k) { k.layers[4].settings.envelope.tailBias += 0.01f; } },
        { "a marker", [] (Kick& k) { k.layers[0].settings.sustainMarkerMs += 1.0f; } },
        { "whether the root was detected", [] (Kick& k) { k.layers[0].settings.rootDetected = true; } },
        { "a chain's effect", [] (Kick& k) { k.layers[1].chain.types[4] = emptyEffect; } },
        { "a chain's slot switch", [] (Kick& k) { k.layers[1].chain.enabled[0] = !k.layers[1].chain.enabled[0]; } },
        { "a chain's mix", [] (Kick& k) { k.layers[1].chain.mix[2] += 0.1f; } },
        { "a chain's parameter", [] (Kick& k) { k.layers[1].chain.params[3][5] += 0.1f; } },
        { "the master volume", [] (Kick& k) { k.master.volumeDb -= 1.0f; } },
        { "the stretch split", [] (Kick& k) { k.master.stretchSplitMs += 1.0f; } },
        { "the master chain", [] (Kick& k) { k.masterChain.params[0][0] += 0.1f; } },
        { "the bass duck", [] (Kick& k) { k.play.duckDepth += 0.1f; } },
        { "Loop on Hold", [] (Kick& k) { k.play.loopOnHold = false; } },
        { "the loop tempo", [] (Kick& k) { k.play.loopBpm += 1.0f; } },
        { "the interrupt fade", [] (Kick& k) { k.play.interruptFadeMs += 1.0f; } },
        { "the sidechain channel", [] (Kick& k) { k.play.sidechainChannel += 1; } },
        { "the sidechain note", [] (Kick& k) { k.play.sidechainNote += 1; } },
    };

    const auto original = busyKick();
    EXPECT_FALSE (original == busyKick()) << "samples compare by identity: each busy kick has its own";
    const auto copy = original;
    EXPECT_TRUE (copy == original) << "a copy shares the samples and every setting";
    auto emptied = original;
    emptied.layers[1].sample = std::make_shared<LayerSample>();
    EXPECT_TRUE (emptied == original) << "no sample is no sample, whichever empty one stands for it";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh copy for each case keeps changes from adding up, so an unequal result can only
        // come from this one.
        auto changed = original;
        c.change (changed);
        EXPECT_FALSE (changed == original);
        EXPECT_TRUE (changed != original);
    }
}

TEST (Kick, EveryLayerAndMasterFieldIsCopiedAndCompared)
{
    // The one list of fields names every parameter of the table once, and the four a layer has
    // beside them (three markers and whether the root was detected).
    std::multiset<int> layerIds;
    // Counts the fields that come without a table identifier. The multiset keeps repeated visits
    // and the set built from it drops them; only if both sizes equal numLayerParams was each
    // identifier visited exactly once.
    int untabled = 0;
    KickLayerSettings settings;
    // The walk takes two objects to pair up their fields. Only the identifiers matter here, so the
    // same settings serve as both sides.
    KickFields::forEachLayerField (settings, settings,
                                   [&] (const std::optional<LayerParamId>& id, auto&, auto&)
                                   { id.has_value() ? (void) layerIds.insert ((int) *id) : (void) ++untabled; });
    EXPECT_EQ ((int) layerIds.size(), numLayerParams);
    EXPECT_EQ ((int) std::set<int> (layerIds.begin(), layerIds.end()).size(), numLayerParams);
    EXPECT_EQ (untabled, 4);

    std::set<int> masterIds;
    KickMasterSettings master;
    // The identifier is read without asking whether it is there, so a master field outside the
    // table would need its own handling here, as layer fields have above.
    KickFields::forEachMasterField (master, master,
                                    [&] (const std::optional<MasterParamId>& id, auto&, auto&) { masterIds.insert ((int) *id); });
    EXPECT_EQ ((int) masterIds.size(), numMasterParams);

    // Changing any one field, through the atomics and back, makes the settings differ.
    const auto reference = busyKick().layers[2].settings;
    // Counting by a walk makes the loop below cover a newly listed field without an edit here.
    int fields = 0;
    KickFields::forEachLayerField (settings, settings, [&] (const auto&, auto&, auto&) { ++fields; });

    for (int which = 0; which < fields; ++which)
    {
        SCOPED_TRACE (which);
        // New parameters in every round, so the change made in the previous round is gone.
        LayerParams params;
        reference.applyTo (params);
        // The untouched round trip must be equal first; otherwise the inequality at the end of the
        // round would prove nothing.
        EXPECT_TRUE (KickLayerSettings::from (params) == reference);

        int index = 0;
        KickFields::forEachLayerField (params, params,
                                       [&] (const auto&, auto& field, auto&)
                                       {
                                           using T = decltype (field.get());
                                           // The index goes up on every visit, changed or not, so
                                           // exactly one field, the one numbered which, gets past
                                           // this line.
                                           if (index++ != which)
                                               return;
                                           // A bool needs its own branch: adding 1 to true and
                                           // converting back gives true again, so the field would
                                           // not change. For numbers it does not matter that the
                                           // sum may leave the parameter's range, as only the
                                           // difference is tested.
                                           if constexpr (std::is_same_v<T, bool>)
                                               field = !field.get();
                                           else
                                               field = (T) (field.get() + 1);
                                       });
        EXPECT_FALSE (KickLayerSettings::from (params) == reference);
    }

    // A NaN is unequal to itself under the ordinary float comparison, so comparing the fields with
    // a bare == would fail here.
    KickLayerSettings notANumber;
    notANumber.gainDb = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (notANumber == notANumber) << "a kick never differs from itself, or undo would record it forever";
}

TEST (Kick, AProcessorHandsBackTheKickItWasGivenAndKeepsASampleItHolds)
{
    ThudcraftAudioProcessor processor;
    const auto kick = busyKick();
    processor.setKick (kick);
    EXPECT_TRUE (processor.kick() == kick);
    // The path is the one makeSample wrote into the shared sample, so it shows that layer 3
    // received that sample too.
    EXPECT_EQ (processor.layer (3).getFile(), "/samples/tone.wav");
    EXPECT_EQ (processor.layer (4).missingSample, kick.layers[4].missingSample);

    // The same kick again hands no sample over: the voices keep theirs undisturbed.
    const auto version = processor.layer (0).getSampleVersion();
    processor.setKick (kick);
    EXPECT_EQ (processor.layer (0).getSampleVersion(), version);

    // A kick without a sample on a layer clears it.
    auto cleared = kick;
    // Only layer 0 loses the sample. Layer 3 holds the same object and must keep its audio, which
    // the last check confirms.
    cleared.layers[0].sample = nullptr;
    processor.setKick (cleared);
    EXPECT_TRUE (processor.layer (0).getSample().isEmpty());
    EXPECT_TRUE (processor.layer (3).getSample().length() > 0);
}
} // namespace
