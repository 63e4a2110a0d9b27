/*
 * Exercises the drawing of random library samples into the processor's layers: which files are
 * candidates, which layers a roll changes and what it resets. Each test builds its own fixture
 * with a private home and a library on disk, writes samples and settings files there, and then
 * collects candidates or rolls through the session's linked library. The flags passed to a roll
 * mark locked layers, while the flags it returns mark the layers that got a new sample. Tests that
 * expect a layer to stay as it was make it dirty first and check those values afterwards.
 */
#include <gtest/gtest.h>

#include "LibraryTestSupport.h"
#include "files/LibraryFolder.h"
#include "library/KickSession.h"
#include "library/RandomSamples.h"
#include "files/SettingsFiles.h"

namespace
{
using RandomSamples::LayerFlags;

constexpr LayerFlags noLocks{};
constexpr LayerFlags allLocked{ true, true, true, true, true };

/** A private home, a linked library with samples for every layer and a processor whose session reads it. */
struct RandomFixture
{
    // Members are built in this order, so HOME already points at the temporary folder when the
    // constructor body writes settings. Destruction runs backwards: the session goes before the
    // processor it was made from, and HOME is restored last.
    test::ScopedHome home;
    test::TempFolder folder;
    juce::File library = folder.file ("Library");
    std::unique_ptr<ThudcraftAudioProcessor> processor;
    std::unique_ptr<KickSession> session;

    RandomFixture()
    {
        LibraryFolder::createLibraryFolders (library);
        // The path has to be in the settings before the next lines, because the session is made
        // from those settings.
        SettingsFiles::writeLibraryPath (library.getFullPathName());
        processor = std::make_unique<ThudcraftAudioProcessor>();
        session = KickSession::fromSettings (*processor);
    }

    [[nodiscard]] juce::File layerFolder (int layer) const { return LibraryFolder::getLayerFolder (library, layer); }

    void addSamples (int layer, const juce::String& subFolder, const juce::StringArray& names) const
    {
        // An empty subFolder means the layer folder itself; a name with a slash, such as
        // "Hard/Deeper", reaches further down.
        const auto target = subFolder.isEmpty() ? layerFolder (layer) : layerFolder (layer).getChildFile (subFolder);

        for (const auto& name : names)
            test::writeSample (target.getChildFile (name));
    }

    [[nodiscard]] juce::StringArray candidateNames (int layer) const
    {
        // Candidates are collected anew on every call, so a test can rewrite the settings files
        // between two calls and see the effect.
        return test::fileNames (RandomSamples::collectRandomCandidates (session->linkedLibrary(), layer));
    }

    [[nodiscard]] Layer& layer (int index) const { return processor->layer (index); }

    /** Gives a layer a sample from outside the library and non-neutral settings everywhere. */
    void dirty (int index) const
    {
        auto& l = layer (index);
        // The sample lies beside the library and not in it, so it survives when a test deletes the
        // library. A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE (l.loadSample (test::writeSample (folder.file ("own" + juce::String (index) + ".wav")),
                                   processor->getFormatManager()));
        // The values from here on differ from what a roll resets to (0 for levels, pitches, delay
        // and shapes, 0.5 for biases), so a reset cannot go unnoticed.
        l.params.gainDb = -6.0f;
        l.params.pan = 0.5f;
        l.params.pitch = 2.0f;
        l.params.fine = 30.0f;
        l.params.delayMs = 12.0f;
        l.params.phase = true;
        // Flipped and not set to a fixed value, so that it differs from the layer's default
        // whichever that is.
        l.params.keyTrack = !l.params.keyTrack.get();
        l.params.pitchEngine = 2;
        l.params.envelope.attackShape = 0.7f;
        l.params.envelope.decayBias = 0.2f;
        l.params.envelope.tailShape = -0.4f;
        l.params.envelope.tailBias = 0.9f;
        l.chain.setSlotType (0, 2);
        l.chain.setSlotEnabled (0, true);
        l.chain.setSlotMix (0, 0.8f);
        l.chain.setSlotParameter (4, 1, 0.3f);
    }

    // Holds only for a layer that went through dirty() with the same index, since the file name
    // and the numbers are the ones written there.
    void expectDirty (int index) const
    {
        SCOPED_TRACE ("layer " + juce::String (index) + " kept");
        const auto& l = layer (index);
        EXPECT_EQ (l.getFile(), folder.file ("own" + juce::String (index) + ".wav").getFullPathName());
        EXPECT_EQ (l.params.gainDb.get(), -6.0f);
        EXPECT_EQ (l.params.pan.get(), 0.5f);
        EXPECT_EQ (l.params.pitch.get(), 2.0f);
        EXPECT_EQ (l.params.fine.get(), 30.0f);
        EXPECT_EQ (l.params.delayMs.get(), 12.0f);
        EXPECT_EQ (l.params.envelope.attackShape.get(), 0.7f);
        EXPECT_EQ (l.params.envelope.decayBias.get(), 0.2f);
        // Being unlike a default chain is enough here, as a roll would have put the whole chain
        // back to that default.
        EXPECT_NE (l.chain.getStaging(), FxChainParams{});
    }
};

TEST (RandomSamples, DefaultFolderIsTheLayerFolderOnly)
{
    RandomFixture f;
    f.addSamples (0, {}, { "a.wav", "b.wav" });
    f.addSamples (0, "Hard", { "h.wav" });
    test::writeBytes (f.layerFolder (0).getChildFile ("notes.txt"), "x");

    auto names = f.candidateNames (0);
    // This test is about which files are found, so the names are sorted before they are compared.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "a.wav", "b.wav" }));

    for (int layer = 1; layer < LibraryFolder::numLayerFolders; ++layer)
        EXPECT_TRUE (f.candidateNames (layer).isEmpty()) << layer;
}

TEST (RandomSamples, CandidatesFollowTheFolderEntries)
{
    RandomFixture f;
    constexpr int layer = 2;
    f.addSamples (layer, {}, { "basic.wav" });
    f.addSamples (layer, "Hard", { "hard.wav" });
    // The sub-folder "basic" differs only in case from the entry "Basic", which stands for the
    // layer folder itself. The table below needs both to show that entries are matched by exact
    // case.
    f.addSamples (layer, "basic", { "lower.wav" });
    f.addSamples (0, {}, { "transient.wav" });
    // This file really exists, so the "Hard/Deeper" entry yields nothing because nested paths are
    // refused and not for want of a sample.
    f.addSamples (layer, "Hard/Deeper", { "deeper.wav" });
    const auto user = f.folder.file ("User");
    test::writeSample (user.getChildFile ("user.wav"));

    struct Case
    {
        const char* what;
        juce::StringArray entries;
        bool userLinked;
        juce::StringArray expected;
    };

    // Expected names are in exact order, as a draw picks by index. A folder listed twice weighs
    // double: "Basic", "Hard", "Basic" gives three candidates, of which basic.wav is two.
    const Case cases[] = {
        { "in entry order", { "Hard", "Basic" }, false, { "hard.wav", "basic.wav" } },
        { "twice listed, twice the files", { "Basic", "Hard", "Basic" }, false, { "basic.wav", "hard.wav", "basic.wav" } },
        { "user folder", { "(USER)", "Hard" }, true, { "user.wav", "hard.wav" } },
        { "user folder not linked", { "(USER)" }, false, {} },
        { "exact case: a sub-folder", { "basic" }, false, { "lower.wav" } },
        { "missing folder", { "Soft", "Hard" }, false, { "hard.wav" } },
        { "untrimmed entry", { " Hard" }, false, {} },
        { "no entries", {}, false, {} },
        { "nothing outside the layer folder", { "../Transient", "Hard/Deeper", "..", ".", "/" }, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both settings are written for every case, the user library with an empty path when it is
        // not linked, so nothing carries over from the case before.
        ASSERT_TRUE (SettingsFiles::writeRandomFolders (layer, c.entries));
        ASSERT_TRUE (SettingsFiles::writeUserLibrary (layer, c.userLinked ? user.getFullPathName() : juce::String()));
        EXPECT_EQ (f.candidateNames (layer), c.expected) << test::joined (f.candidateNames (layer));
    }
}

TEST (RandomSamples, NoLibraryMeansNoCandidatesAndNoRoll)
{
    RandomFixture f;
    f.addSamples (0, {}, { "a.wav" });
    f.dirty (0);
    // Deleted only after the layer was filled, so the settings still name a library that is no
    // longer there.
    ASSERT_TRUE (f.library.deleteRecursively());

    EXPECT_TRUE (f.candidateNames (0).isEmpty());
    EXPECT_EQ (RandomSamples::rollRandomSamples (*f.processor, f.session->linkedLibrary(), noLocks), LayerFlags{});
    f.expectDirty (0);
}

TEST (RandomSamples, AllLockedChangesNothing)
{
    RandomFixture f;

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        f.addSamples (i, {}, { "a.wav", "b.wav" });
        f.dirty (i);
    }

    // Two samples per layer and a seeded source leave the locks as the only reason for nothing to
    // change.
    juce::Random random (7);
    EXPECT_EQ (RandomSamples::rollRandomSamples (*f.processor, f.session->linkedLibrary(), allLocked, random), LayerFlags{});

    for (int i = 0; i < Layer::numLayers; ++i)
        f.expectDirty (i);
}

TEST (RandomSamples, RollsUnlockedLayersAndResetsThem)
{
    RandomFixture f;
    // Layers 1 and 3 are locked; the expected result below is the exact inverse, because every
    // layer has a sample to roll.
    const LayerFlags locked{ false, true, false, true, false };

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        f.addSamples (i, {}, { "only" + juce::String (i) + ".wav" });
        f.dirty (i);
    }

    // Read after dirty() flipped it, so the check at the end shows that a roll leaves key tracking
    // as the user set it.
    const auto keyTrackBefore = f.layer (0).params.keyTrack.get();
    const LayerFlags expected{ true, false, true, false, true };
    EXPECT_EQ (RandomSamples::rollRandomSamples (*f.processor, f.session->linkedLibrary(), locked), expected);

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        if (locked[(size_t) i])
        {
            f.expectDirty (i);
            continue;
        }

        SCOPED_TRACE ("layer " + juce::String (i) + " rolled");
        const auto& l = f.layer (i);
        const auto& env = l.params.envelope;

        // A folder with one sample always yields that sample.
        EXPECT_EQ (l.getFile(), f.layerFolder (i).getChildFile ("only" + juce::String (i) + ".wav").getFullPathName());
        EXPECT_EQ (l.params.gainDb.get(), 0.0f);
        EXPECT_EQ (l.params.pan.get(), 0.0f);
        EXPECT_EQ (l.params.pitch.get(), 0.0f);
        EXPECT_EQ (l.params.fine.get(), 0.0f);
        EXPECT_EQ (l.params.delayMs.get(), 0.0f);

        // dirty() changes only some of these shapes and biases; the loops cover all five stages,
        // so the untouched ones must hold the neutral values too.
        for (const auto* shape : { &env.attackShape, &env.decayShape, &env.sustainShape, &env.releaseShape, &env.tailShape })
            EXPECT_EQ (shape->get(), 0.0f);

        for (const auto* bias : { &env.attackBias, &env.decayBias, &env.sustainBias, &env.releaseBias, &env.tailBias })
            EXPECT_EQ (bias->get(), 0.5f);

        EXPECT_EQ (l.chain.getStaging(), FxChainParams{});

        // Not part of the reset.
        EXPECT_TRUE (l.params.phase.get());
        EXPECT_EQ (l.params.pitchEngine.get(), 2);
    }

    EXPECT_EQ (f.layer (0).params.keyTrack.get(), keyTrackBefore);
}

TEST (RandomSamples, DrawsOneNumberPerRolledLayerInLayerOrder)
{
    RandomFixture f;
    const LayerFlags locked{ false, true, false, false, false };
    f.addSamples (0, {}, { "t1.wav", "t2.wav", "t3.wav" });
    f.addSamples (1, {}, { "p1.wav", "p2.wav" });
    f.addSamples (2, {}, { "k1.wav", "k2.wav", "k3.wav", "k4.wav", "k5.wav" });
    f.addSamples (4, "Deep", { "s1.wav", "s2.wav" });
    // The listed "Basic" holds no files and "Deep" counts twice, so two files make four candidates
    // and the draw for this layer is out of 4.
    ASSERT_TRUE (SettingsFiles::writeRandomFolders (4, { "Deep", "Basic", "Deep" }));
    // Layer 3 has no samples and therefore draws nothing.

    for (const juce::int64 seed : { 1, 42, 20240611, 987654321 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        // Two sources with one seed: the roll consumes the first, while the loop below replays the
        // same draws on the second to predict the files.
        juce::Random random (seed), expectedRandom (seed);

        LayerFlags expectedRolled{};
        juce::StringArray expectedFiles;

        // The prediction must be complete before the roll, because a layer that does not roll is
        // expected to keep the file it has now. From the second seed on, that may be a file from
        // an earlier roll.
        for (int i = 0; i < Layer::numLayers; ++i)
        {
            const auto candidates = RandomSamples::collectRandomCandidates (f.session->linkedLibrary(), i);
            // A locked or empty layer must not touch the random source, or all later layers would
            // shift. Here layers 0, 2 and 4 draw, out of 3, 5 and 4 candidates in turn.
            const auto rolls = !locked[(size_t) i] && !candidates.isEmpty();
            expectedRolled[(size_t) i] = rolls;
            expectedFiles.add (rolls ? candidates[expectedRandom.nextInt (candidates.size())].getFullPathName()
                                     : f.layer (i).getFile());
        }

        EXPECT_EQ (RandomSamples::rollRandomSamples (*f.processor, f.session->linkedLibrary(), locked, random), expectedRolled);

        for (int i = 0; i < Layer::numLayers; ++i)
            EXPECT_EQ (f.layer (i).getFile(), expectedFiles[i]) << "layer " << i;

        // Both sources drew the same count of numbers.
        EXPECT_EQ (random.nextInt(), expectedRandom.nextInt());
    }
}

TEST (RandomSamples, FailedLoadKeepsTheLayerAndOthersStillRoll)
{
    RandomFixture f;
    // Text under a .wav name makes the load fail, and the layer must then keep its sample and its
    // settings instead of being reset first.
    test::writeBytes (f.layerFolder (0).getChildFile ("broken.wav"), "not audio");
    f.addSamples (2, {}, { "good.wav" });
    f.dirty (0);

    // Layer 0 fails to load and layers 1, 3 and 4 have no samples, which leaves layer 2 as the
    // only one reported.
    const LayerFlags expected{ false, false, true, false, false };
    EXPECT_EQ (RandomSamples::rollRandomSamples (*f.processor, f.session->linkedLibrary(), noLocks), expected);
    f.expectDirty (0);
    EXPECT_EQ (f.layer (2).getFile(), f.layerFolder (2).getChildFile ("good.wav").getFullPathName());
}

TEST (RandomSamples, EmptyFolderListLeavesTheLayerAlone)
{
    RandomFixture f;
    f.addSamples (3, {}, { "a.wav" });
    f.dirty (3);
    // The file exists but holds only blank lines, so it lists no folders. That differs from having
    // no file at all, where the layer folder is the default and a.wav would be drawn.
    test::writeBytes (SettingsFiles::getRandomFoldersFile (3), "\r\n  \r\n");

    EXPECT_EQ (RandomSamples::rollRandomSamples (*f.processor, f.session->linkedLibrary(), noLocks), LayerFlags{});
    f.expectDirty (3);
}
} // namespace
