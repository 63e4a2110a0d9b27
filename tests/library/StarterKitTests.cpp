/*
 * Writes the starter kit of generated samples, presets and previews to temporary libraries and
 * checks the files, the reports and the sound. The fixture writes one kit for its whole suite, and
 * its tests read that kit or compare it with a second one written elsewhere with the same seed.
 * The small helpers cut a time window out of the audio and measure level or frequency in it, which
 * is how samples are held to the shape of their layer. The linking tests cover libraries that
 * already hold files: the user's own are kept and counted as skipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/RootDetector.h"
#include "engine/KickRenderer.h"
#include "files/LibraryFolder.h"
#include "library/KickSession.h"
#include "library/LibraryLink.h"
#include "library/LibraryTestSupport.h"
#include "files/SampleFiles.h"
#include "library/StarterKit.h"
#include "library/StarterPresets.h"
#include "library/StarterSamples.h"
#include "state/PresetFiles.h"
#include "support/FileSizeLimit.h"

namespace
{
// The seed every new library's kit is written with: the presets' levels were found on its samples.
constexpr juce::uint32 testSeed = StarterKit::defaultSeed;

/** Every file below a folder, by its path relative to the folder. */
std::map<juce::String, juce::File> filesBelow (const juce::File& folder)
{
    // Keyed by relative path, so two kits in different folders can be compared entry by entry.
    std::map<juce::String, juce::File> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files[file.getRelativePathFrom (folder)] = file;
    return files;
}

/** Where the samples from fromMs to toMs lie, cut at the end of the audio. */
struct Window
{
    int start, length;
};

Window window (const juce::AudioBuffer<float>& audio, double rate, double fromMs, double toMs)
{
    // From 40 to 250 ms at 44100 Hz is start 1764 and length 9261. With only 5000 samples of audio
    // the length shrinks to 3236, and with 1000 it becomes 0 while start stays past the end, so
    // callers must look at the length before they read.
    const int start = (int) (fromMs * 0.001 * rate);
    const int end = juce::jmin (audio.getNumSamples(), (int) (toMs * 0.001 * rate));
    return { start, juce::jmax (end - start, 0) };
}

/** RMS level of the first channel between two times. */
float rms (const juce::AudioBuffer<float>& audio, double rate, double fromMs, double toMs)
{
    const auto w = window (audio, rate, fromMs, toMs);
    // An empty window counts as silence, so a sample that ends early passes a check for a quiet
    // tail.
    return w.length > 0 ? test::rms (audio, 0, w.start, w.length) : 0.0f;
}

/** Frequency from the rising zero crossings of the first channel between two times. */
double zeroCrossingHz (const juce::AudioBuffer<float>& audio, double rate, double fromMs, double toMs)
{
    const auto w = window (audio, rate, fromMs, toMs);
    return test::zeroCrossingFrequency (audio, 0, w.start, w.length, rate);
}

/** One kit shared by the tests that only read it: writing one renders fourteen previews. */
class StarterKitTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, which is why the folder and the report are
    // static. Tests must not change the files below library(), or the result of later ones would
    // depend on the order.
    static void SetUpTestSuite()
    {
        kitFolder = std::make_unique<test::TempFolder>();
        report = StarterKit::writeKit (library(), testSeed);
    }

    // Dropping the folder here ends its life with the suite and not at the end of the program.
    static void TearDownTestSuite() { kitFolder = nullptr; }

    static juce::File library() { return kitFolder->file ("Library"); }

    static inline std::unique_ptr<test::TempFolder> kitFolder;
    static inline StarterKit::Report report;
};

TEST_F (StarterKitTest, WritesEveryFileOnceAndReportsIt)
{
    EXPECT_EQ (report.samplesWritten, (int) StarterSamples::recipes().size());
    EXPECT_GE (report.samplesWritten, 5 * StarterSamples::samplesPerLayer);
    EXPECT_EQ (report.presetsWritten, (int) StarterPresets::recipes().size());
    EXPECT_GE (report.presetsWritten, 12);
    EXPECT_EQ (report.previewsWritten, report.presetsWritten);
    EXPECT_EQ (report.failures(), 0);
    // The text fixes both counts, so adding or removing a recipe means changing it here as well.
    EXPECT_EQ (report.describe(), "Starter kit: 40 samples and 14 presets added.");
}

TEST_F (StarterKitTest, AKitCutShortIsNamedAndCompletedOnTheNextRun)
{
    test::TempFolder folder;
    const auto cut = folder.file ("Cut");

    // Declared outside the block because the report is needed after the size limit has ended with
    // it; the second run has to write without a limit.
    StarterKit::Report first;
    {
        test::FileSizeLimit fullDisk (150000); // the longer samples and previews do not fit
        first = StarterKit::writeKit (cut, testSeed);
    }

    // Without a failure the loop below would pass without checking anything.
    ASSERT_GT (first.failures(), 0);
    for (const auto& name : first.failedFiles)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_FALSE (cut.getChildFile (name).exists()) << "no part of a file under its name";
        EXPECT_TRUE (first.describe().contains (name));
    }

    // What an earlier version left behind on a full disk: files cut short under their own names.
    const auto& sampleRecipes = StarterSamples::recipes();
    const auto emptySample = StarterSamples::fileIn (cut, sampleRecipes[0]);
    const auto shortSample = StarterSamples::fileIn (cut, sampleRecipes[1]);
    // Made with the kit's own recipe and seed, so the shortened sample is a true beginning of the
    // file the kit would write.
    auto half = StarterSamples::synthesize (sampleRecipes[1], testSeed);
    // The last argument keeps the existing samples while the buffer shrinks.
    half.setSize (1, half.getNumSamples() / 2, true);
    const auto preset = StarterPresets::fileIn (cut, StarterPresets::recipes()[0]);
    // The full text comes from the shared kit, as the limited run may not have written this
    // preset; the relative path finds the same file there.
    const auto complete = library().getChildFile (preset.getRelativePathFrom (cut)).loadFileAsString();

    // Four kinds of remains: an empty sample, a well-formed WAV with half the audio, a preset with
    // half its text and an empty preview. The second opens without error, so completing the kit
    // takes more than checking that files exist or can be read.
    test::writeBytes (emptySample, "");
    ASSERT_TRUE (StarterSamples::writeWav (shortSample, half));
    test::writeBytes (preset, complete.substring (0, complete.length() / 2));
    test::writeBytes (PresetFiles::getPreviewFile (cut, preset), "");

    const auto second = StarterKit::writeKit (cut, testSeed);
    EXPECT_EQ (second.failures(), 0) << second.describe();

    const auto expected = filesBelow (library());
    const auto written = filesBelow (cut);
    // Equal counts rule out leftovers beside the kit's files; the loop then rules out missing or
    // differing ones.
    ASSERT_EQ (written.size(), expected.size());
    for (const auto& [path, file] : expected)
    {
        SCOPED_TRACE (path.toStdString());
        juce::MemoryBlock a, b;
        file.loadFileAsData (a);
        written.at (path).loadFileAsData (b);
        EXPECT_TRUE (a == b) << "the same as a kit written in one go";
    }
}

TEST_F (StarterKitTest, EveryLayerHasEightSamplesInItsFolderAndACategoryInNaturalOrder)
{
    for (int layer = 0; layer < LibraryFolder::numLayerFolders; ++layer)
    {
        const auto folder = LibraryFolder::getLayerFolder (library(), layer);
        const auto categories = SampleFiles::findSubFolders (folder);
        ASSERT_GE (categories.size(), 1) << folder.getFileName();

        // Files directly in the layer folder come first, then those of each category in the order
        // the folders are found. The recipes of a layer must be listed in that same order for the
        // comparison to hold.
        juce::StringArray listed = SampleFiles::toPaths (SampleFiles::findSortedSampleFiles (folder));
        for (const auto& category : categories)
            listed.addArray (SampleFiles::toPaths (SampleFiles::findSortedSampleFiles (category)));

        juce::StringArray expected;
        for (const auto& recipe : StarterSamples::recipesOfLayer (layer))
            expected.add (StarterSamples::fileIn (library(), recipe).getFullPathName());
        EXPECT_EQ (listed, expected) << "the browser lists them in the kit's order";
        EXPECT_GE (listed.size(), StarterSamples::samplesPerLayer);
    }
}

TEST_F (StarterKitTest, SamplesAre24BitAt44100WithAPitchClassAndTheShapeOfTheirLayer)
{
    for (const auto& recipe : StarterSamples::recipes())
    {
        const auto file = StarterSamples::fileIn (library(), recipe);
        SCOPED_TRACE (file.getRelativePathFrom (library()).toStdString());
        const auto audio = test::readAudioFile (file);
        ASSERT_GT (audio.samples.getNumSamples(), 0);
        EXPECT_EQ (audio.rate, 44100.0);
        EXPECT_EQ (audio.bits, 24u);

        const auto root = detectRootNote (audio.samples, audio.rate);
        ASSERT_TRUE (root.has_value());
        // Subs settle between 35 and 65 Hz, far below note 60 at about 262 Hz, so the result names
        // a pitch class within one octave and not the octave that sounds.
        EXPECT_GE (*root, 60);
        EXPECT_LE (*root, 71);

        const float peak = audio.samples.getMagnitude (0, 0, audio.samples.getNumSamples());
        EXPECT_NEAR (peak, StarterSamples::peakLevel, 0.001f);
        // Measured relative to the peak, so leading silence or a slow fade-in fails here.
        EXPECT_GT (rms (audio.samples, audio.rate, 0.0, 10.0), 0.11f * peak) << "every sample starts at once";

        switch (recipe.layer)
        {
            case 0: // a transient is over in a few tens of milliseconds
                // Compares two levels of the same sample, so the check does not depend on how loud
                // it is.
                EXPECT_LT (rms (audio.samples, audio.rate, 40.0, 250.0), 0.1f * rms (audio.samples, audio.rate, 0.0, 10.0));
                break;
            case 1:
            case 2: // a body hit falls in pitch
                // If the body rings at 50 Hz after 100 ms, its first 15 ms must lie above 65 Hz.
                EXPECT_GT (zeroCrossingHz (audio.samples, audio.rate, 0.0, 15.0),
                           1.3 * zeroCrossingHz (audio.samples, audio.rate, 100.0, 300.0));
                break;
            case 3: // a tonal tail still sounds a quarter of a second in
                EXPECT_GT (rms (audio.samples, audio.rate, 200.0, 300.0), 0.05f * peak);
                break;
            case 4: // a sub settles low after its drop
            {
                // The settled frequency is used twice: it must lie in the sub range, and the first
                // 25 ms must be at least 1.3 times higher, for example above 65 Hz for a sub that
                // settles at 50 Hz.
                const auto settled = zeroCrossingHz (audio.samples, audio.rate, 200.0, 600.0);
                EXPECT_GT (settled, 35.0);
                EXPECT_LT (settled, 65.0);
                EXPECT_GT (zeroCrossingHz (audio.samples, audio.rate, 0.0, 25.0), 1.3 * settled);
                break;
            }
            // A recipe for a layer without a case stops the test, so a new layer cannot slip
            // through without a check of its shape.
            default: FAIL() << "layer " << recipe.layer;
        }
    }
}

TEST_F (StarterKitTest, EveryPresetLoadsAndRendersAKickBelowFullScale)
{
    test::TempFolder renders;
    for (const auto& recipe : StarterPresets::recipes())
    {
        const auto presetFile = StarterPresets::fileIn (library(), recipe);
        SCOPED_TRACE (presetFile.getRelativePathFrom (library()).toStdString());

        // A new processor for each preset, so that no layer or setting of the one before can hide
        // something the preset lacks.
        ThudcraftAudioProcessor processor;
        processor.setPlayConfigDetails (0, 2, 44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
        ProcessorState::SessionPart session;
        // The library path reaches the preset code through this struct, so the test needs neither
        // a linked session nor a settings file.
        session.libraryPath = library().getFullPathName();
        PresetFiles presets (processor, session);
        ASSERT_TRUE (presets.loadPreset (presetFile));

        int loadedLayers = 0;
        // A successful load does not say that samples were found, so the layers that hold a file
        // are counted as well.
        for (int i = 0; i < Layer::numLayers; ++i)
            loadedLayers += processor.layer (i).getFile().isNotEmpty() ? 1 : 0;
        EXPECT_GE (loadedLayers, 2);

        const auto rendered = renders.file (juce::String (recipe.name) + ".wav");
        ASSERT_TRUE (KickRenderer (processor).renderNoteToFile (rendered, 60));
        const auto audio = test::readAudioFile (rendered);
        // Levelled at the loudest note of the export, where the layers' attacks line up best; at
        // C3 they may line up worse, but the kick is still heard at a full level.
        const auto peakDb = juce::Decibels::gainToDecibels (audio.samples.getMagnitude (0, audio.samples.getNumSamples()));
        // The bounds are peaks of about 0.97 and 0.25 of full scale.
        EXPECT_LE (peakDb, -0.3f);
        EXPECT_GE (peakDb, -12.0f);

        const auto preview = test::readAudioFile (PresetFiles::getPreviewFile (library(), presetFile));
        // Only the lengths are compared, not the audio itself.
        EXPECT_EQ (preview.samples.getNumSamples(), audio.samples.getNumSamples()) << "the preview is this render";
    }
}

TEST_F (StarterKitTest, PresetsLieInPresetsAndTwoCategoriesAndDifferFromEachOther)
{
    const auto presetsFolder = library().getChildFile ("Presets");
    juce::StringArray categories;
    // Folders whose names start with a dot are not categories and are left out.
    for (const auto& folder : SampleFiles::findSubFolders (presetsFolder))
        if (!folder.getFileName().startsWithChar ('.'))
            categories.add (folder.getFileName());
    EXPECT_EQ (categories, juce::StringArray ({ "Deep", "Hard" }));
    EXPECT_GE (PresetFiles::listPresets (presetsFolder).size(), 6);

    std::map<juce::String, juce::String> documents;
    for (const auto& recipe : StarterPresets::recipes())
    {
        const auto text = StarterPresets::fileIn (library(), recipe).loadFileAsString();
        // Each preset is compared with those before it and stored only afterwards, so it never
        // meets itself; 14 presets make 91 pairs.
        for (const auto& [name, other] : documents)
            EXPECT_NE (text, other) << recipe.name << " and " << name;
        documents[recipe.name] = text;
    }
}

TEST_F (StarterKitTest, TheSameSeedGivesTheSameFilesAndAnotherSeedOtherSamples)
{
    test::TempFolder again;
    StarterKit::writeKit (again.file ("Library"), testSeed);

    const auto first = filesBelow (library());
    const auto second = filesBelow (again.file ("Library"));
    ASSERT_EQ (first.size(), second.size());
    for (const auto& [path, file] : first)
    {
        // Stops the test with the path in the message before at() could throw on a missing key.
        ASSERT_EQ (second.count (path), 1u) << path;
        juce::MemoryBlock a, b;
        file.loadFileAsData (a);
        second.at (path).loadFileAsData (b);
        EXPECT_TRUE (a == b) << path << " differs";
    }

    const auto& recipe = StarterSamples::recipes().front();
    const auto once = StarterSamples::synthesize (recipe, testSeed);
    const auto other = StarterSamples::synthesize (recipe, testSeed + 1);
    // The byte comparison reads as many samples from both buffers, so the lengths must agree
    // first. The seed may change the content of a sample but not its length.
    ASSERT_EQ (once.getNumSamples(), other.getNumSamples());
    EXPECT_NE (0,
               std::memcmp (once.getReadPointer (0), other.getReadPointer (0), sizeof (float) * (size_t) once.getNumSamples()));
}

TEST (StarterKitLinking, AnEmptyLibraryIsFilledWhenLinkedAndOneWithSamplesIsNot)
{
    // Declared first, so that it outlives the processor and the session and HOME is restored last.
    test::ScopedHome home;
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    KickSession session (processor);

    const auto empty = folder.file ("Empty");
    empty.createDirectory();
    ASSERT_TRUE (LibraryLink::linkLibrary (session, empty));
    EXPECT_TRUE (StarterKit::layerFoldersHoldSamples (empty));
    EXPECT_TRUE (StarterPresets::fileIn (empty, StarterPresets::recipes().front()).existsAsFile());

    const auto used = folder.file ("Used");
    // The sample lies two levels down, outside the layer folders, and still counts as the user's
    // own content.
    const auto own = test::writeSample (used.getChildFile ("Sub/Deep/mine.wav"));
    ASSERT_TRUE (LibraryLink::linkLibrary (session, used));
    EXPECT_EQ (filesBelow (used).size(), 1u) << "a library with a sample of its own gets nothing";
    EXPECT_TRUE (own.existsAsFile());
    EXPECT_EQ (session.getLibraryPath(), used.getFullPathName());
}

TEST (StarterKitLinking, AddingTheKitKeepsEveryFileThatExists)
{
    test::TempFolder folder;
    const auto library = folder.file ("Library");
    const auto& sampleRecipe = StarterSamples::recipes()[3];
    const auto& presetRecipe = StarterPresets::recipes()[2];
    const auto ownSample = StarterSamples::fileIn (library, sampleRecipe);
    const auto ownPreset = StarterPresets::fileIn (library, presetRecipe);
    test::writeSample (ownSample);
    // The bytes are taken before the kit is written, since the kit has a sample of its own for
    // this very path.
    juce::MemoryBlock sampleBefore, sampleAfter;
    ownSample.loadFileAsData (sampleBefore);
    test::writeBytes (ownPreset, "my own preset");

    const auto report = StarterKit::writeKit (library);

    ownSample.loadFileAsData (sampleAfter);
    EXPECT_TRUE (sampleBefore == sampleAfter);
    EXPECT_EQ (test::readBytes (ownPreset), "my own preset");
    // One sample and one preset are skipped; the preview left out for that preset is not counted.
    EXPECT_EQ (report.filesSkipped, 2);
    EXPECT_EQ (report.samplesWritten, (int) StarterSamples::recipes().size() - 1);
    EXPECT_EQ (report.presetsWritten, (int) StarterPresets::recipes().size() - 1);
    EXPECT_FALSE (PresetFiles::getPreviewFile (library, ownPreset).exists()) << "no preview for a preset the kit did not write";

    const auto again = StarterKit::writeKit (library);
    // None of the three counts can be negative, so a sum of 0 means that the second run wrote
    // nothing at all.
    EXPECT_EQ (again.samplesWritten + again.presetsWritten + again.previewsWritten, 0);
    EXPECT_EQ (again.describe().contains ("existing files kept"), true);
}

TEST (StarterKitLinking, APresetOfTheKitsNameInAnotherEncodingIsKeptAsItIs)
{
    test::TempFolder folder;
    const auto library = folder.file ("Library");
    const auto ownPreset = StarterPresets::fileIn (library, StarterPresets::recipes()[0]);
    // The text is 18 ASCII characters and the single byte 0xe9, which at the end of the data is
    // not valid UTF-8. The explicit size of 19 leaves out the terminating zero. Contents are
    // compared as raw bytes, because reading them as text could hide a change.
    const juce::MemoryBlock latin1 ("my own preset, caf\xe9", 19);
    ASSERT_TRUE (ownPreset.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (ownPreset.replaceWithData (latin1.getData(), latin1.getSize()));

    const auto report = StarterKit::writeKit (library);

    juce::MemoryBlock after;
    ownPreset.loadFileAsData (after);
    EXPECT_TRUE (after == latin1);
    EXPECT_EQ (report.filesSkipped, 1);
    EXPECT_EQ (report.failures(), 0);
}

TEST (StarterKitLinking, AnUnwritableLibraryReportsFailures)
{
    // On Linux no folder can be created directly below /proc, not even by root, so this fails
    // where a folder with its write permission removed might not.
    const auto report = StarterKit::writeKit (juce::File ("/proc/thudcraft-cannot-exist"));
    EXPECT_GT (report.failures(), 0);
    EXPECT_TRUE (report.describe().contains ("could not be written"));
}
} // namespace
