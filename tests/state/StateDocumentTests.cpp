/*
 * Checks that a kick, meaning the layers, effect chains and master knobs of a processor, can be
 * written as an XML document and read back unchanged. The helpers at the top make sample files and
 * random settings, and the tests send them through StateDocument and compare the result with the
 * source, down to the rendered audio in the round trip. Other tests feed hand-written XML to pin
 * how absent, malformed and out-of-range values are read, and how sample paths are stored and
 * resolved. Reading sets the layers and chains on the processor but returns the master knobs, so a
 * test that renders has to apply those itself. Each test builds its own processors, and those that
 * need files also make their own temporary folder.
 */
#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include "StateTestSupport.h"
#include "engine/KickRenderer.h"
#include "state/StateDocument.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
// Indexed by layer number, so the order matters: writeLayerSample with index 1 gives Punch/k1.wav,
// a path that later tests spell out.
const char* const layerFolders[] = { "Transient", "Punch", "TopKick", "CrunchBass", "Sub" };

/** A short decaying tone, different for every layer, written into the library's layer folder. */
juce::File writeLayerSample (const juce::File& library, int index)
{
    // The first argument runs from 70 for layer 0 to 230 for layer 4, so samples restored into the
    // wrong layers would change the rendered kick.
    auto audio = test::sine (70.0 + 40.0 * index, 0.3, rate, 0.6f, 2);
    audio.applyGainRamp (0, audio.getNumSamples(), 1.0f, 0.0f);
    const auto folder = library.getChildFile (layerFolders[index]);
    // Some callers pass a library folder they have not created, such as "Outside"; createDirectory
    // also makes missing parents.
    folder.createDirectory();
    return test::writeWav (folder.getChildFile ("k" + juce::String (index) + ".wav"), audio, rate);
}

float between (juce::Random& random, float lo, float hi)
{
    // nextFloat is at least 0 and below 1, so the result starts at lo and stays within hi: for -9
    // and -1, a draw of 0.25 gives -7.
    return lo + random.nextFloat() * (hi - lo);
}

/** Sets every stored parameter of a layer to a value away from its default. */
void randomiseLayer (Layer& layer, juce::Random& random)
{
    auto& p = layer.params;
    p.gainDb = between (random, -9.0f, -1.0f);
    p.pan = between (random, -0.9f, 0.9f);
    p.pitch = between (random, -5.0f, 5.0f);
    p.fine = between (random, -90.0f, 90.0f);
    p.delayMs = between (random, 1.0f, 20.0f);
    // Flipped rather than drawn at random, because a random bool would equal the default half the
    // time and then prove nothing about being stored.
    p.phase = !p.phase;
    p.keyTrack = !p.keyTrack;
    p.sampleStartMs = between (random, 1.0f, 30.0f);
    // The ranges keep the three positions in order for every draw: the start is at most 30 ms, the
    // sustain marker lies from 100 to 150 ms, and the end is at least 200 ms.
    p.sampleEndMs = between (random, 200.0f, 280.0f);
    p.sustainMarkerMs = between (random, 100.0f, 150.0f);
    // Adds 1 to 3 and wraps, which with four engines can't land on the old one: from engine 1 the
    // result is 2, 3 or 0.
    p.pitchEngine = (p.pitchEngine + 1 + random.nextInt (3)) % numPitchEngineTypes;
    p.rootNote = 30 + random.nextInt (60);
    p.rootDetected = false;

    auto& e = p.envelope;
    e.attackMs = between (random, 0.5f, 10.0f);
    e.decayMs = between (random, 20.0f, 120.0f);
    e.releaseMs = between (random, 20.0f, 200.0f);

    // The loops go through pointers so that the fields themselves are set. Levels stay below 1,
    // since reading clamps there and a clamped value would not come back as written.
    for (auto* level : { &e.attackLevel, &e.decayLevel, &e.sustainLevel, &e.releaseLevel })
        *level = between (random, 0.1f, 0.95f);

    // Shapes may be negative and are clamped at -1 on reading, so the draw stops short of that.
    for (auto* shape : { &e.attackShape, &e.decayShape, &e.sustainShape, &e.releaseShape, &e.tailShape })
        *shape = between (random, -0.9f, 0.9f);

    // Biases have a lower limit of 0.02 on reading; starting at 0.1 keeps the round trip clear of
    // it.
    for (auto* bias : { &e.attackBias, &e.decayBias, &e.sustainBias, &e.releaseBias, &e.tailBias })
        *bias = between (random, 0.1f, 0.9f);
}

/** A chain with every slot filled, switched on and set inside its parameters' ranges. */
FxChainParams randomChain (juce::Random& random)
{
    FxChainParams chain{};

    for (size_t slot = 0; slot < (size_t) FxChainParams::numSlots; ++slot)
    {
        // nextInt excludes its bound, so this gives 1 to numEffectTypes - 1 and never type 0,
        // leaving no slot empty.
        chain.types[slot] = 1 + random.nextInt (numEffectTypes - 1);
        chain.enabled[slot] = random.nextBool();
        chain.mix[slot] = between (random, 0.2f, 0.9f);

        // Every parameter position gets a non-zero value whichever type was drawn, because a slot
        // stores all of them, as p0 to p5. A lost or swapped position then shows up in the
        // comparison.
        for (size_t j = 0; j < (size_t) maxEffectParameters; ++j)
            chain.params[slot][j] = between (random, 0.05f, 0.6f);
    }

    return chain;
}

// Uses EXPECT throughout, so one run reports all differing fields. The fields are listed by hand:
// a newly stored parameter has to be added here and in randomiseLayer, or the round trip will not
// notice that it is lost.
void expectSameParams (const LayerParams& a, const LayerParams& b)
{
    // Numbers are written with 17 significant digits, so a float comes back exactly; FLOAT_EQ
    // still allows the few ULPs that text conversion may cost on another library.
    EXPECT_FLOAT_EQ (a.gainDb, b.gainDb);
    EXPECT_FLOAT_EQ (a.pan, b.pan);
    EXPECT_FLOAT_EQ (a.pitch, b.pitch);
    EXPECT_FLOAT_EQ (a.fine, b.fine);
    EXPECT_FLOAT_EQ (a.delayMs, b.delayMs);
    // EXPECT_EQ deduces its argument types, so get() is used to compare plain values;
    // EXPECT_FLOAT_EQ takes floats and converts the atomics by itself.
    EXPECT_EQ (a.phase.get(), b.phase.get());
    EXPECT_EQ (a.keyTrack.get(), b.keyTrack.get());
    EXPECT_FLOAT_EQ (a.sampleStartMs, b.sampleStartMs);
    EXPECT_FLOAT_EQ (a.sampleEndMs, b.sampleEndMs);
    EXPECT_FLOAT_EQ (a.sustainMarkerMs, b.sustainMarkerMs);
    EXPECT_EQ (a.pitchEngine.get(), b.pitchEngine.get());
    EXPECT_EQ (a.mute.get(), b.mute.get());
    EXPECT_EQ (a.solo.get(), b.solo.get());
    EXPECT_EQ (a.rootNote.get(), b.rootNote.get());
    EXPECT_EQ (a.rootDetected.get(), b.rootDetected.get());

    const auto& x = a.envelope;
    const auto& y = b.envelope;
    // Holds pointers to the envelope fields of both sides, so one loop can compare them all. Each
    // row entry must name the same field twice.
    const std::pair<const RelaxedAtomic<float>*, const RelaxedAtomic<float>*> pairs[] = {
        { &x.attackMs, &y.attackMs },         { &x.attackShape, &y.attackShape }, { &x.attackBias, &y.attackBias },
        { &x.attackLevel, &y.attackLevel },   { &x.decayMs, &y.decayMs },         { &x.decayShape, &y.decayShape },
        { &x.decayBias, &y.decayBias },       { &x.decayLevel, &y.decayLevel },   { &x.sustainLevel, &y.sustainLevel },
        { &x.sustainShape, &y.sustainShape }, { &x.sustainBias, &y.sustainBias }, { &x.releaseMs, &y.releaseMs },
        { &x.releaseShape, &y.releaseShape }, { &x.releaseBias, &y.releaseBias }, { &x.releaseLevel, &y.releaseLevel },
        { &x.tailShape, &y.tailShape },       { &x.tailBias, &y.tailBias },
    };

    for (size_t i = 0; i < std::size (pairs); ++i)
    {
        // The number is the position in the table above, counted from 0: field 4 is decayMs.
        SCOPED_TRACE ("envelope field " + std::to_string (i));
        EXPECT_FLOAT_EQ (*pairs[i].first, *pairs[i].second);
    }
}

/** Parses a document held as text and applies it. */
MasterKnobs applyText (const juce::String& xml, ThudcraftAudioProcessor& processor, const juce::File& library = {})
{
    // The text must be well-formed XML, because parse returns null otherwise and the root is
    // dereferenced below. ASSERT_NE is not an option here, as it needs a function that returns
    // void.
    const auto root = juce::XmlDocument::parse (xml);
    EXPECT_NE (root, nullptr);
    return test::applyDocument (processor, *root, library);
}

TEST (StateDocument, RoundTripRestoresEveryValueAndTheSameSound)
{
    // Each run tries other values. The seed is part of every failure message, so putting that
    // number here repeats the failing run.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    juce::Random random (seed);

    test::TempFolder folder;
    const auto library = folder.file ("Library");
    library.createDirectory();

    ThudcraftAudioProcessor original;
    statetest::prepare (original);

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        // Each layer gets its own file from inside the library, so the preset stores paths
        // relative to the library and the reader has to resolve them again.
        ASSERT_TRUE (original.layer (i).loadSample (writeLayerSample (library, i), original.getFormatManager()));
        randomiseLayer (original.layer (i), random);
        original.layer (i).params.solo = true; // every layer soloed plays as if none were
        original.layer (i).chain.load (randomChain (random));
    }

    original.masterFxChain().load (randomChain (random));
    // Values go in the order pitchSemi, fineCents, pan, pogoAmount, stretchRatio, stretchSplitMs,
    // the same order as the attributes of the MasterKnobs element.
    const MasterKnobs knobs{ between (random, -3.0f, 3.0f), between (random, -50.0f, 50.0f), between (random, -0.5f, 0.5f),
                             between (random, -0.1f, 0.1f), between (random, 0.6f, 1.8f),    between (random, 60.0f, 700.0f) };
    // The document gets the knobs through kickWithKnobs below; this call is for the render, which
    // has to play the original with the same settings as the restored kick.
    knobs.applyTo (original.masterParams());

    const auto preset = folder.file ("kick.tcpreset");
    ASSERT_TRUE (StateDocument::writePresetFile (preset, test::kickWithKnobs (original, knobs), library));

    ThudcraftAudioProcessor restored;
    statetest::prepare (restored);
    // Only the layers and chains are set by reading. Without the applyTo that follows, the
    // restored kick would render with the default knobs.
    const auto read = test::readPresetFile (restored, preset, library);
    read.applyTo (restored.masterParams());

    EXPECT_TRUE (read == knobs);

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        SCOPED_TRACE ("layer " + std::to_string (i));
        EXPECT_EQ (restored.layer (i).getFile(), original.layer (i).getFile());
        expectSameParams (restored.layer (i).params, original.layer (i).params);
        // Compares whole chains at once: types, switches, mixes and parameters of all slots.
        EXPECT_TRUE (restored.layer (i).chain.getStaging() == original.layer (i).chain.getStaging());
    }

    EXPECT_TRUE (restored.masterFxChain().getStaging() == original.masterFxChain().getStaging());

    // Both processors render the same note, so a difference between the files can only come from
    // what the document failed to carry over.
    ASSERT_TRUE (KickRenderer (original).renderNoteToFile (folder.file ("original.wav"), 60));
    ASSERT_TRUE (KickRenderer (restored).renderNoteToFile (folder.file ("restored.wav"), 60));
    // Two silent files would prove nothing; a limiter in a random chain may hold the kick far down
    // (its threshold is a ceiling), and -60 dB still leaves the 24-bit comparison 13 bits to compare.
    EXPECT_GT (statetest::peakOf (folder.file ("original.wav")), 0.001f);
    // An empty string stands for matching files; otherwise the returned text appears in the
    // failure message.
    EXPECT_EQ (statetest::compareWavFiles (folder.file ("original.wav"), folder.file ("restored.wav")), juce::String());
}

TEST (StateDocument, WritesTheElementsAndAttributesInOrder)
{
    ThudcraftAudioProcessor processor;
    const MasterKnobs knobs;
    // A fresh processor with default knobs is enough here, because default values are written out
    // too rather than skipped.
    const auto full = StateDocument::createDocument (test::kickWithKnobs (processor, knobs), {});

    ASSERT_TRUE (full->hasTagName ("ThudcraftPreset"));
    EXPECT_EQ (full->getNumAttributes(), 0);
    // Five layers, then the master chain at position 5 and the master knobs at position 6. ASSERT
    // is used because the lines below dereference these children.
    ASSERT_EQ (full->getNumChildElements(), 7);

    // The order is part of the check, not just the names: adding, removing or moving an attribute
    // in the writer must be matched here.
    const juce::StringArray layerAttributes{
        "index",        "file",         "gainDb",        "pan",         "pitch",           "fine",        "delayMs",
        "phase",        "keyTrack",     "sampleStartMs", "sampleEndMs", "sustainMarkerMs", "pitchEngine", "attackMs",
        "attackShape",  "attackBias",   "attackLevel",   "decayMs",     "decayShape",      "decayBias",   "decayLevel",
        "sustainLevel", "sustainShape", "sustainBias",   "releaseMs",   "releaseShape",    "releaseBias", "releaseLevel",
        "tailShape",    "tailBias",     "mute",          "solo",        "rootNote",        "rootDetected"
    };

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        SCOPED_TRACE ("layer " + std::to_string (i));
        const auto* layer = full->getChildElement (i);
        ASSERT_TRUE (layer->hasTagName ("Layer"));
        // The loop below only looks at the expected names, so an extra attribute at the end would
        // be caught by this count alone.
        ASSERT_EQ (layer->getNumAttributes(), layerAttributes.size());

        for (int a = 0; a < layerAttributes.size(); ++a)
            EXPECT_EQ (layer->getAttributeName (a), layerAttributes[a]);

        EXPECT_EQ (layer->getIntAttribute ("index"), i);
        // Compared as text, so it pins the written form "150.0" and not only the number.
        EXPECT_EQ (layer->getStringAttribute ("decayMs"), "150.0");
        // Key tracking is on by default for layers 3 and 4 only, and bools are written as 1 or 0.
        EXPECT_EQ (layer->getStringAttribute ("keyTrack"), i >= 3 ? "1" : "0");
        ASSERT_NE (layer->getChildByName ("FxChain"), nullptr);
        // An unused chain still writes an element for each of its slots.
        EXPECT_EQ (layer->getChildByName ("FxChain")->getNumChildElements(), FxChainParams::numSlots);
    }

    EXPECT_TRUE (full->getChildElement (5)->hasTagName ("MasterFxChain"));
    const auto* master = full->getChildElement (6);
    ASSERT_TRUE (master->hasTagName ("MasterKnobs"));
    const juce::StringArray knobNames{ "pitchSemi", "fineCents", "pan", "pogoAmount", "stretchRatio", "stretchSplitMs" };

    for (int a = 0; a < knobNames.size(); ++a)
        EXPECT_EQ (master->getAttributeName (a), knobNames[a]);

    const auto* slot = full->getChildElement (5)->getChildElement (2);
    const juce::StringArray slotAttributes{ "index", "type", "enabled", "mix", "p0", "p1", "p2", "p3", "p4", "p5" };
    ASSERT_EQ (slot->getNumAttributes(), slotAttributes.size());

    for (int a = 0; a < slotAttributes.size(); ++a)
        EXPECT_EQ (slot->getAttributeName (a), slotAttributes[a]);

    // With layersOnly the master chain and the knobs are both left out, so the layers are the only
    // children.
    const auto bare = StateDocument::createDocument (processor.kick(), {}, test::layersOnly);
    EXPECT_EQ (bare->getNumChildElements(), Layer::numLayers);
}

TEST (StateDocument, StoredSamplePaths)
{
    test::TempFolder folder;
    const auto library = folder.file ("Lib");
    const auto sample = library.getChildFile ("Punch").getChildFile ("k1.wav");
    // create() also makes the Lib and Punch folders. The library has to exist for the first check
    // below, since a missing one makes the path be stored in full.
    ASSERT_TRUE (sample.create().wasOk());
    const auto outside = folder.file ("elsewhere.wav");
    const auto token = juce::String (StateDocument::libraryToken);

    // The token is followed by a backslash, while the rest keeps the separators of the system that
    // runs the test, here a forward slash.
    EXPECT_EQ (StateDocument::toStoredSamplePath (sample.getFullPathName(), library), token + "\\Punch/k1.wav");
    // The full path is kept whenever the token can't be used: the sample lies outside the library,
    // no library is given, or its folder does not exist. An empty path stays empty.
    EXPECT_EQ (StateDocument::toStoredSamplePath (outside.getFullPathName(), library), outside.getFullPathName());
    EXPECT_EQ (StateDocument::toStoredSamplePath (sample.getFullPathName(), {}), sample.getFullPathName());
    EXPECT_EQ (StateDocument::toStoredSamplePath (sample.getFullPathName(), folder.file ("missing")), sample.getFullPathName());
    EXPECT_EQ (StateDocument::toStoredSamplePath ({}, library), juce::String());

    // An expected empty File means that the stored path can't be resolved.
    struct Case
    {
        juce::String stored;
        juce::File libraryFolder;
        juce::File expected;
    };

    const Case cases[] = {
        { token + "\\Punch\\k1.wav", library, sample },          // written on Windows
        { token + "\\Punch/k1.wav", library, sample },           // written here
        { token + "//Punch/k1.wav", library, sample },           // doubled separators
        { token + "/\\Punch\\k1.wav", library, sample },         // mixed separators
        { token + "\\Punch\\k1.wav", {}, {} },                   // no library linked
        { token + "\\Punch\\k1.wav", folder.file ("gone"), {} }, // linked library is gone
        { token + "\\", library, {} },                           // nothing after the token
        { outside.getFullPathName(), library, outside },         // full path
        { "Punch/k1.wav", library, {} },                         // relative: never the working folder
        { "C:\\Lib\\Punch\\k1.wav", library, {} },               // another system's full path
        { {}, library, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toStdString());
        EXPECT_EQ (StateDocument::fromStoredSamplePath (c.stored, c.libraryFolder), c.expected);
    }
}

TEST (StateDocument, LibraryPathsFollowAMovedLibraryAndFullPathsStay)
{
    test::TempFolder folder;
    const auto oldLibrary = folder.file ("OldLib");
    // Index 2 puts this at Outside/TopKick/k2.wav, outside the library that is given when writing,
    // so its path is stored in full.
    const auto outsideSample = writeLayerSample (folder.file ("Outside"), 2);
    const auto librarySample = writeLayerSample (oldLibrary, 1);

    ThudcraftAudioProcessor original;
    ASSERT_TRUE (original.layer (1).loadSample (librarySample, original.getFormatManager()));
    ASSERT_TRUE (original.layer (2).loadSample (outsideSample, original.getFormatManager()));
    const auto preset = folder.file ("p.tcpreset");
    ASSERT_TRUE (StateDocument::writePresetFile (preset, original.kick(), oldLibrary, test::withoutKnobs));

    const auto xml = juce::XmlDocument::parse (preset);
    ASSERT_NE (xml, nullptr);
    // Spelled out instead of using libraryToken: presets already saved contain this text, so
    // changing the constant should fail a test.
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("file"), "%LibraryPath%\\Punch/k1.wav");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("file"), outsideSample.getFullPathName());

    const auto newLibrary = folder.file ("NewLib");
    // After the move nothing is left at the old path, so layer 1 can only load if the token is
    // resolved against the folder given to the reader.
    ASSERT_TRUE (oldLibrary.moveFileTo (newLibrary));

    ThudcraftAudioProcessor moved;
    test::readPresetFile (moved, preset, newLibrary);
    EXPECT_EQ (moved.layer (1).getFile(), newLibrary.getChildFile ("Punch/k1.wav").getFullPathName());
    EXPECT_EQ (moved.layer (2).getFile(), outsideSample.getFullPathName());
}

TEST (StateDocument, ALayerSavedEmptyOrWithAMissingSampleIsEmptiedAndTheRestIsRead)
{
    test::TempFolder folder;
    // The layer starts with this sample loaded, which shows that reading empties it rather than
    // leaving the old sound in place.
    const auto previous = writeLayerSample (folder.file ("Prev"), 0);

    struct Case
    {
        const char* name;
        juce::String file;
        bool missing;
    };

    // The folder and the text file do exist, so finding something at the path is not enough to
    // count as a sample. Only the last case has no name to remember, hence its missing flag is
    // false.
    const Case cases[] = { { "library token without a library", "%LibraryPath%\\Transient\\k0.wav", true },
                           { "missing file", folder.file ("nope.wav").getFullPathName(), true },
                           { "a folder", folder.file ("Prev").getFullPathName(), true },
                           { "not audio", statetest::writeText (folder.file ("text.wav"), "no audio").getFullPathName(), true },
                           { "saved empty", "", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThudcraftAudioProcessor processor;
        ASSERT_TRUE (processor.layer (0).loadSample (previous, processor.getFormatManager()));

        auto doc = juce::XmlElement ("ThudcraftPreset");
        auto* layer = doc.createNewChildElement ("Layer");
        layer->setAttribute ("index", 0);
        layer->setAttribute ("file", c.file);
        // Shows that a sample that fails to load does not stop the layer's other attributes from
        // being read.
        layer->setAttribute ("gainDb", -4.5);
        // No library is passed, which is what makes the token in the first case impossible to
        // resolve.
        test::applyDocument (processor, doc);

        EXPECT_TRUE (processor.layer (0).getSample().isEmpty());
        // missingSample keeps the text as it stood in the document, token included, so that it can
        // be written back unchanged.
        EXPECT_EQ (processor.layer (0).missingSample, c.missing ? c.file : juce::String());
        EXPECT_FLOAT_EQ (processor.layer (0).params.gainDb, -4.5f);

        // Saved again, the document still names the missing file, so nothing of the kick is lost.
        const auto saved = StateDocument::createDocument (processor.kick(), {}, test::layersOnly);
        EXPECT_EQ (saved->getChildElement (0)->getStringAttribute ("file"), c.missing ? c.file : juce::String());

        // Loading a sample by hand ends the missing state.
        ASSERT_TRUE (processor.layer (0).loadSample (previous, processor.getFormatManager()));
        EXPECT_TRUE (processor.layer (0).missingSample.isEmpty());
    }
}

// Each case is an attribute text, a getter for the field it affects and the expected value.
// Numbers are read from the start of the text and limited afterwards: " 2abc" gives 2, and engine
// 7 becomes 3, the highest.
TEST (StateDocument, LayerAttributesAreParsedDefaultedAndClamped)
{
    struct Case
    {
        const char* attributes;
        std::function<float (const LayerParams&)> field;
        float expected;
    };

    // Cast to float so that ints, bools and floats can share one table and one comparison.
    const auto engine = [] (const LayerParams& p) { return (float) p.pitchEngine.get(); };
    const auto attack = [] (const LayerParams& p) { return p.envelope.attackMs.get(); };
    const auto decayLevel = [] (const LayerParams& p) { return p.envelope.decayLevel.get(); };
    const auto gain = [] (const LayerParams& p) { return p.gainDb.get(); };

    // An absent decayLevel takes its value from sustainLevel, so 0.4 gives 0.4 and 1.7 ends at the
    // limit of 1; a decayLevel of its own wins, as with 0.8.
    const Case cases[] = {
        { "pitchEngine=\"7\"", engine, 3.0f },
        { "pitchEngine=\"-1\"", engine, 0.0f },
        { "", engine, 1.0f },
        { "pitchEngine=\" 2abc\"", engine, 2.0f },
        { "pitchEngine=\"99999999999999999999\"", engine, 3.0f },
        { "attackMs=\"0\"", attack, 0.1f },
        { "attackMs=\"9000\"", attack, 5000.0f },
        { "", attack, 0.1f },
        { "", [] (const LayerParams& p) { return p.envelope.decayMs.get(); }, 150.0f },
        { "", [] (const LayerParams& p) { return p.envelope.releaseLevel.get(); }, 0.0f },
        { "sustainLevel=\"0.4\"", decayLevel, 0.4f },
        { "sustainLevel=\"1.7\"", decayLevel, 1.0f },
        { "sustainLevel=\"0.4\" decayLevel=\"0.8\"", decayLevel, 0.8f },
        { "attackBias=\"0\"", [] (const LayerParams& p) { return p.envelope.attackBias.get(); }, 0.02f },
        { "tailShape=\"-3\"", [] (const LayerParams& p) { return p.envelope.tailShape.get(); }, -1.0f },
        { "sampleEndMs=\"12\"", [] (const LayerParams& p) { return p.sampleEndMs.get(); }, 12.0f },
        { "", [] (const LayerParams& p) { return p.sustainMarkerMs.get(); }, -1.0f },
        { "phase=\"2\"", [] (const LayerParams& p) { return p.phase ? 1.0f : 0.0f; }, 1.0f },
        { "keyTrack=\"0\"", [] (const LayerParams& p) { return p.keyTrack ? 1.0f : 0.0f; }, 0.0f },
        { "gainDb=\"abc\"", gain, 0.0f },
        { "gainDb=\"-3.5dB\"", gain, -3.5f },
        { "gainDb=\"nan\"", gain, 0.0f },         // never NaN into the audio
        { "gainDb=\"inf\"", gain, 0.0f },         // never infinity either
        { "gainDb=\"1e300\"", gain, 0.0f },       // beyond float: infinite
        { "gainDb=\"1e5555555555\"", gain, 0.0f } // an exponent beyond an int
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        ThudcraftAudioProcessor processor;
        // Set to a value no case expects, so a gain of 0 proves that the default was written over
        // it and not that the field was skipped. Layer 3 also has key tracking on by default,
        // which gives the keyTrack="0" case something to switch off.
        processor.layer (3).params.gainDb = 5.0f;
        applyText (juce::String ("<ThudcraftPreset><Layer index=\"3\" ") + c.attributes + "/></ThudcraftPreset>", processor);
        EXPECT_FLOAT_EQ (c.field (processor.layer (3).params), c.expected);
    }
}

TEST (StateDocument, LayerElementsAreMatchedByIndexInDocumentOrder)
{
    ThudcraftAudioProcessor processor;

    // 7 marks a layer as untouched, as no element below uses it.
    for (int i = 0; i < Layer::numLayers; ++i)
        processor.layer (i).params.gainDb = 7.0f;

    // The root's name is not checked, but "Layer" is case-sensitive. An absent or out-of-range
    // index drops the element instead of falling back to layer 0, and " 4x" is read as 4.
    applyText ("<Other>"
               "<Layer index=\"1\" gainDb=\"-1\"/><Layer index=\"1\" gainDb=\"-2\"/>"
               "<Layer index=\"5\" gainDb=\"-5\"/><Layer index=\"-1\" gainDb=\"-5\"/><Layer gainDb=\"-5\"/>"
               "<layer index=\"0\" gainDb=\"-5\"/><Layer index=\" 4x\" gainDb=\"-4\"/>"
               "</Other>",
               processor);

    // Layer 1 is named twice and the later element wins, giving -2; layer 4 gets -4, and the
    // others keep 7.
    const float expected[] = { 7.0f, -2.0f, 7.0f, 7.0f, -4.0f };

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        SCOPED_TRACE ("layer " + std::to_string (i));
        EXPECT_FLOAT_EQ (processor.layer (i).params.gainDb, expected[i]);
    }
}

TEST (StateDocument, ChainsAndMasterKnobsReadTheirDefaults)
{
    ThudcraftAudioProcessor processor;
    // Filled chains are loaded first, so that an empty chain afterwards can only come from the
    // document having cleared it.
    FxChainParams full{};
    full.types.fill (reverbEffect);
    full.mix.fill (0.5f);
    processor.masterFxChain().load (full);
    processor.layer (0).chain.load (full);
    processor.layer (1).chain.load (full);

    // Slots 3 and 4 get no element, and the slots with index 5 or no index must be dropped. If a
    // missing index counted as 0, the last one would turn slot 0 from type 2 into type 3.
    const auto knobs = applyText ("<ThudcraftPreset><Layer index=\"0\"><FxChain>"
                                  "<Slot index=\"0\" type=\"2\" enabled=\"1\" p0=\"0.25\"/>"
                                  "<Slot index=\"1\" type=\"9\" mix=\"0.3\"/><Slot index=\"2\" type=\"-1\"/>"
                                  "<Slot index=\"5\" type=\"3\"/><Slot type=\"3\"/>"
                                  "</FxChain></Layer><Layer index=\"1\"/></ThudcraftPreset>",
                                  processor);

    const auto& chain = processor.layer (0).chain.getStaging();
    EXPECT_EQ (chain.types[0], filterEffect);
    EXPECT_TRUE (chain.enabled[0]);
    EXPECT_FLOAT_EQ (chain.mix[0], 1.0f); // absent mix is fully wet
    EXPECT_FLOAT_EQ (chain.params[0][0], 0.25f);
    EXPECT_FLOAT_EQ (chain.params[0][1], 0.0f);
    EXPECT_EQ (chain.types[1], emptyEffect); // unknown types become empty slots
    EXPECT_FLOAT_EQ (chain.mix[1], 0.3f);
    EXPECT_EQ (chain.types[2], emptyEffect);

    for (size_t slot = 3; slot < 5; ++slot)
    {
        SCOPED_TRACE ("slot without element " + std::to_string (slot));
        EXPECT_EQ (chain.types[slot], emptyEffect);
        // The two defaults differ: a slot element without a mix reads as 1, while a slot without
        // an element is reset to 0.
        EXPECT_FLOAT_EQ (chain.mix[slot], 0.0f);
    }

    EXPECT_TRUE (processor.layer (1).chain.getStaging() == FxChainParams{}); // layer without FxChain
    EXPECT_TRUE (processor.layer (2).chain.getStaging() == FxChainParams{}); // never loaded: untouched (was empty)
    EXPECT_TRUE (processor.masterFxChain().getStaging() == FxChainParams{}); // document without MasterFxChain
    EXPECT_TRUE (knobs == MasterKnobs{});

    // Absent knobs and values that are not finite both fall back to the defaults, here 1 for
    // stretchRatio and 350 for stretchSplitMs.
    const auto some =
        applyText ("<ThudcraftPreset><MasterKnobs pitchSemi=\"-2\" stretchRatio=\"nan\"/></ThudcraftPreset>", processor);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_TRUE ((some == MasterKnobs{ -2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 350.0f }));
}

// A file that can't be parsed differs from a document that lacks elements: the latter clears the
// master chain, while the former must leave the processor as it was.
TEST (StateDocument, AFileThatIsNotADocumentChangesNothing)
{
    test::TempFolder folder;
    const auto sample = writeLayerSample (folder.file ("S"), 0);

    struct Case
    {
        const char* name;
        juce::File file;
    };

    const Case cases[] = { { "text", statetest::writeText (folder.file ("junk.tcpreset"), "not xml at all") },
                           { "empty", statetest::writeText (folder.file ("empty.tcpreset"), "") },
                           { "missing", folder.file ("missing.tcpreset") } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThudcraftAudioProcessor processor;
        ASSERT_TRUE (processor.layer (0).loadSample (sample, processor.getFormatManager()));
        // The sample, gain and chains are all moved away from their defaults, so a reset would be
        // noticed as well as a wrong value.
        processor.layer (0).params.gainDb = 3.0f;
        FxChainParams chain{};
        chain.types[0] = delayEffect;
        processor.layer (0).chain.load (chain);
        processor.masterFxChain().load (chain);

        // The call reports no error here; the caller just gets default knobs back.
        const auto knobs = test::readPresetFile (processor, c.file);

        EXPECT_TRUE (knobs == MasterKnobs{});
        EXPECT_EQ (processor.layer (0).getFile(), sample.getFullPathName());
        EXPECT_FLOAT_EQ (processor.layer (0).params.gainDb, 3.0f);
        EXPECT_TRUE (processor.layer (0).chain.getStaging() == chain);
        EXPECT_TRUE (processor.masterFxChain().getStaging() == chain);
    }
}

TEST (StateDocument, AFailedWriteIsReported)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    // A regular file stands where the preset's parent folder would have to be, so the folder can't
    // be created and the write has to fail.
    const auto blocker = statetest::writeText (folder.file ("file"), "x");
    EXPECT_FALSE (StateDocument::writePresetFile (blocker.getChildFile ("p.tcpreset"), processor.kick(), {}, test::layersOnly));
    // An empty File names no place to write to and must also return false.
    EXPECT_FALSE (StateDocument::writePresetFile ({}, processor.kick(), {}, test::layersOnly));
}
} // namespace
