/*
 * Exercises saving, loading and stepping through preset files with a real processor and a library
 * in a temporary folder. A save writes the preset at once and posts the preview render, which the
 * rig holds back until runPosted, so a test can look at the state in between or destroy the
 * PresetFiles first. A load applies the file to the processor and makes it the current preset.
 * Stepping moves within the current preset's folder or, with none current, within the library's
 * Presets folder. Sound is checked by rendering the processor again and comparing WAV files.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "engine/KickRenderer.h"
#include "state/PresetFiles.h"
#include "state/StateDocument.h"
#include "support/TestAudio.h"

namespace
{
/** A processor with a temporary library and the preset files on it; posted work is queued
    here and run by runPosted, so the tests need no message loop. */
struct PresetRig
{
    PresetRig()
    {
        library.createDirectory();
        session.libraryPath = library.getFullPathName();
        statetest::prepare (processor);
        // The hook keeps a pointer to this rig, so the rig has to stay where it was built.
        presets->postToMessageThread = [this] (std::function<void()> work) { posted.push_back (std::move (work)); };
    }

    void runPosted()
    {
        // The queue is moved out before the work runs, so work that posts more adds to the new
        // queue and not to the vector being walked; it then waits for the next call. The clear is
        // needed because a moved-from vector has no promised content.
        auto work = std::move (posted);
        posted.clear();

        for (auto& w : work)
            w();
    }

    /** A minimal preset whose master pitch tells which file was loaded. */
    juce::File writeMarkedPreset (const juce::String& relativePath, float pitchSemi)
    {
        // The pitch lies in the content and not in the name, so a test can tell a file that was
        // applied from one whose path was merely remembered.
        return statetest::writeText (presetsFolder().getChildFile (relativePath), "<ThudcraftPreset><MasterKnobs pitchSemi=\""
                                                                                      + juce::String (pitchSemi)
                                                                                      + "\"/></ThudcraftPreset>");
    }

    // The constructor creates only the library folder itself, so this one is missing until a test
    // creates it or writes a file below it. One case of StepDoesNothingWithoutPresets relies on
    // that.
    juce::File presetsFolder() const { return library.getChildFile ("Presets"); }

    // Members are built in the order they stand here: library needs folder, and presets needs
    // processor and session. Destruction runs the other way, so presets goes before the two
    // objects it works on.
    test::TempFolder folder;
    juce::File library = folder.file ("Lib");
    ThudcraftAudioProcessor processor;
    ProcessorState::SessionPart session;
    // Held by pointer so that a test can destroy it early while the rig and its queued work live
    // on.
    std::unique_ptr<PresetFiles> presets = std::make_unique<PresetFiles> (processor, session);
    std::vector<std::function<void()>> posted;
};

TEST (PresetFiles, SaveWritesThePresetAndThenItsPreview)
{
    PresetRig rig;
    const auto sample = test::writeWav (statetest::makeParent (rig.library.getChildFile ("Punch/k.wav")),
                                        test::sine (80.0, 0.2, 44100.0), 44100.0);
    ASSERT_TRUE (rig.processor.layer (1).loadSample (sample, rig.processor.getFormatManager()));
    rig.processor.masterParams().pitchSemi = 3.0f;
    rig.processor.masterParams().volumeDb = -6.0f;
    int listChanges = 0;
    // The list change comes with the posted work and not with the save, so the counter is still 0
    // after savePresetAs and 1 after runPosted.
    rig.presets->onPresetsChanged = [&] { ++listChanges; };

    const auto category = rig.presetsFolder().getChildFile ("Boom");
    ASSERT_TRUE (category.createDirectory().wasOk());
    ASSERT_TRUE (rig.presets->savePresetAs (category.getChildFile ("Deep")));

    const auto preset = category.getChildFile ("Deep.tcpreset");
    const auto preview = rig.presetsFolder().getChildFile (".previews/Deep_preview.wav");
    ASSERT_TRUE (preset.existsAsFile());
    EXPECT_FALSE (preview.exists()); // rendered later, on the message thread
    EXPECT_EQ (listChanges, 0);

    const auto xml = juce::XmlDocument::parse (preset);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("MasterKnobs")->getDoubleAttribute ("pitchSemi"), 3.0);
    // Child 1 belongs to layer 1, which took the sample. The file lies inside the library, so its
    // path is stored with the token in place of the library folder: a backslash follows the token,
    // and the rest keeps the separators it had.
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("file"), "%LibraryPath%\\Punch/k.wav");

    rig.runPosted();
    EXPECT_TRUE (preview.existsAsFile());
    EXPECT_EQ (listChanges, 1);
    EXPECT_EQ (rig.presets->getCurrentPresetPath(), juce::String()); // saving does not change the current preset

    // The preview is the kick at note 60, exactly as the renderer makes it.
    const auto reference = rig.folder.file ("reference.wav");
    // Nothing has changed in the processor since the save, so rendering it now gives what the
    // posted work should have rendered.
    ASSERT_TRUE (KickRenderer (rig.processor).renderNoteToFile (reference, PresetFiles::previewNote));
    EXPECT_EQ (statetest::compareWavFiles (preview, reference), juce::String());
}

TEST (PresetFiles, ALoadedPresetSoundsLikeItsPreviewWhateverWasLoadedBefore)
{
    // A kick of two layers, saved with its preview.
    PresetRig rig;
    // Layer and frequency are part of the file name, so a later sample does not overwrite an
    // earlier one. Layer 1 gets 90 Hz for the preset and 230 Hz afterwards, in two files, and the
    // preset still finds its own when it loads.
    const auto sampleFor = [&rig] (int layer, double frequency)
    {
        const auto file = rig.library.getChildFile ("Samples/" + juce::String (layer) + "_" + juce::String (frequency) + ".wav");
        return test::writeWav (statetest::makeParent (file), test::sine (frequency, 0.3, 44100.0, 0.4f), 44100.0);
    };
    ASSERT_TRUE (rig.processor.layer (1).loadSample (sampleFor (1, 90.0), rig.processor.getFormatManager()));
    ASSERT_TRUE (rig.processor.layer (4).loadSample (sampleFor (4, 50.0), rig.processor.getFormatManager()));
    ASSERT_TRUE (rig.presetsFolder().createDirectory().wasOk());
    ASSERT_TRUE (rig.presets->savePresetAs (rig.presetsFolder().getChildFile ("Two")));
    rig.runPosted();
    const auto preview = rig.presetsFolder().getChildFile (".previews/Two_preview.wav");
    ASSERT_TRUE (preview.existsAsFile());

    // Another kick fills every layer, muted and soloed here and there, before the preset loads.
    for (int i = 0; i < Layer::numLayers; ++i)
        ASSERT_TRUE (rig.processor.layer (i).loadSample (sampleFor (i, 200.0 + 30.0 * i), rig.processor.getFormatManager()));
    // Layer 1 belongs to the preset and layer 2 does not, so the load has to clear a leftover mute
    // on a layer it fills and a leftover solo on one it empties.
    rig.processor.layer (1).params.mute = true;
    rig.processor.layer (2).params.solo = true;

    ASSERT_TRUE (rig.presets->loadPreset (rig.presetsFolder().getChildFile ("Two.tcpreset")));
    EXPECT_TRUE (rig.processor.layer (0).getSample().isEmpty());
    EXPECT_TRUE (rig.processor.layer (2).getSample().isEmpty());

    const auto loaded = rig.folder.file ("loaded.wav");
    ASSERT_TRUE (KickRenderer (rig.processor).renderNoteToFile (loaded, PresetFiles::previewNote));
    // Two silent files would compare as equal too, so the render must first be shown to hold
    // sound.
    EXPECT_GT (statetest::peakOf (loaded), 0.05f);
    EXPECT_EQ (statetest::compareWavFiles (preview, loaded), juce::String());
}

TEST (PresetFiles, SaveGivesTheFileThePresetExtension)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };

    // Another extension is replaced, not added to, so "Deep.old" loses its ".old". The preset
    // extension is recognised in upper case as well and is then kept as typed.
    const Case cases[] = { { "Deep", "Deep.tcpreset" },
                           { "Deep.old", "Deep.tcpreset" },
                           { "Deep.TCPRESET", "Deep.TCPRESET" },
                           { "Deep.tcpreset", "Deep.tcpreset" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // Each case gets its own folder, so the file count below sees the result of this save
        // alone.
        PresetRig rig;
        ASSERT_TRUE (rig.presets->savePresetAs (rig.folder.file (c.chosen)));
        EXPECT_TRUE (rig.folder.file (c.written).existsAsFile());
        // Lib is a folder and the search does not go into it, so the one file counted is the
        // preset: nothing is left under the chosen name or a temporary one.
        EXPECT_EQ (rig.folder.file ("Lib").getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);
    }
}

TEST (PresetFiles, SaveWithoutALibraryWritesNoPreviewAndFailuresAreReported)
{
    PresetRig rig;
    // The path is cleared after PresetFiles was built, and the save below still follows it, so the
    // session is consulted at that time and not just on construction.
    rig.session.libraryPath = {};
    int listChanges = 0;
    rig.presets->onPresetsChanged = [&] { ++listChanges; };

    ASSERT_TRUE (rig.presets->savePresetAs (rig.folder.file ("Solo")));
    rig.runPosted();
    EXPECT_TRUE (rig.folder.file ("Solo.tcpreset").existsAsFile());
    EXPECT_FALSE (rig.library.getChildFile ("Presets").exists());
    // The list change is still announced once although there was no preview to render.
    EXPECT_EQ (listChanges, 1);

    EXPECT_FALSE (rig.presets->savePresetAs ({}));
    // An ordinary file stands where the preset's parent folder would have to be, so the write
    // fails whatever rights the tests run with.
    const auto blocker = statetest::writeText (rig.folder.file ("blocker"), "x");
    EXPECT_FALSE (rig.presets->savePresetAs (blocker.getChildFile ("Deep")));
    EXPECT_TRUE (rig.posted.empty()); // nothing to preview for a preset that was not written
}

TEST (PresetFiles, OnePreviewPerNameAndNoCrashWhenClosedBeforeTheRender)
{
    PresetRig rig;
    // Previews are named after the preset alone, without its category. Boom/Deep and Thud/Deep
    // stay two presets but share Deep_preview.wav, hence the count of 1 below.
    const auto boom = rig.presetsFolder().getChildFile ("Boom");
    const auto thud = rig.presetsFolder().getChildFile ("Thud");
    boom.createDirectory();
    thud.createDirectory();

    ASSERT_TRUE (rig.presets->savePresetAs (boom.getChildFile ("Deep")));
    ASSERT_TRUE (rig.presets->savePresetAs (thud.getChildFile ("Deep")));
    rig.runPosted();
    EXPECT_TRUE (boom.getChildFile ("Deep.tcpreset").existsAsFile());
    EXPECT_TRUE (thud.getChildFile ("Deep.tcpreset").existsAsFile());
    EXPECT_EQ (rig.presetsFolder().getChildFile (".previews").findChildFiles (juce::File::findFiles, false).size(), 1);

    ASSERT_TRUE (rig.presets->savePresetAs (boom.getChildFile ("Late")));
    // The queued work belongs to the rig and outlasts the object that posted it. It has to notice
    // that its owner is gone, and the missing preview file shows that it then does nothing.
    rig.presets.reset(); // the editor closed before the posted render ran
    rig.runPosted();
    EXPECT_FALSE (rig.presetsFolder().getChildFile (".previews/Late_preview.wav").exists());
}

TEST (PresetFiles, LoadAppliesTheKickAndBecomesCurrent)
{
    PresetRig rig;
    int loads = 0;
    rig.presets->onPresetLoaded = [&] { ++loads; };
    // Set before the load and absent from the file, so that a load which reset the output volume
    // would be noticed.
    rig.processor.masterParams().volumeDb = -7.0f;

    const auto preset = statetest::writeText (rig.presetsFolder().getChildFile ("Big.tcpreset"),
                                              "<ThudcraftPreset><Layer index=\"2\" gainDb=\"-3\"/>"
                                              "<MasterKnobs pitchSemi=\"-30\" fineCents=\"5\" pan=\"0.25\" pogoAmount=\"0.5\""
                                              " stretchRatio=\"1.5\" stretchSplitMs=\"99\"/></ThudcraftPreset>");
    ASSERT_TRUE (rig.presets->loadPreset (preset));

    EXPECT_EQ (loads, 1);
    EXPECT_EQ (rig.presets->getCurrentPresetPath(), preset.getFullPathName());
    EXPECT_EQ (rig.presets->getCurrentPresetName(), "Big");
    EXPECT_FLOAT_EQ (rig.processor.layer (2).params.gainDb, -3.0f);
    // The braces list pitch, fine, pan, pogo amount, stretch ratio and split, each as the file
    // gives it. The extra parentheses keep the commas inside the braces from splitting the macro's
    // argument.
    EXPECT_TRUE (
        (MasterKnobs::from (rig.processor.masterParams()) == MasterKnobs{ -30.0f, 5.0f, 0.25f, 0.5f, 1.5f, 99.0f })); // unchecked
    EXPECT_FLOAT_EQ (rig.processor.masterParams().volumeDb, -7.0f); // not part of a preset

    // Not a document: the knobs go to their defaults and the file is still the current preset.
    const auto junk = statetest::writeText (rig.presetsFolder().getChildFile ("Junk.tcpreset"), "junk");
    ASSERT_TRUE (rig.presets->loadPreset (junk));
    EXPECT_TRUE (MasterKnobs::from (rig.processor.masterParams()) == MasterKnobs{});
    // The junk file names no layer, so layer 2 keeps the gain the previous preset gave it, unlike
    // the master knobs.
    EXPECT_FLOAT_EQ (rig.processor.layer (2).params.gainDb, -3.0f);
    EXPECT_EQ (rig.presets->getCurrentPresetName(), "Junk");

    // An empty path, a missing file and a folder are refused. A refusal leaves the current preset
    // alone and calls nobody: loads stays at 2, one for Big and one for Junk.
    for (const auto& file : { juce::File(), rig.presetsFolder().getChildFile ("gone.tcpreset"), rig.presetsFolder() })
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        EXPECT_FALSE (rig.presets->loadPreset (file));
        EXPECT_EQ (rig.presets->getCurrentPresetPath(), junk.getFullPathName());
        EXPECT_EQ (loads, 2);
    }

    rig.presets->showNoPreset();
    EXPECT_EQ (rig.presets->getCurrentPresetPath(), juce::String());
    EXPECT_EQ (rig.presets->getCurrentPresetName(), "No Preset");
}

TEST (PresetFiles, StepsInNaturalOrderAndWraps)
{
    PresetRig rig;
    // The numbers in the names are compared as numbers. A text comparison that ignores case would
    // put "kick 10" before "Kick 2", since the character 1 comes before 2.
    const auto kick1 = rig.writeMarkedPreset ("Kick 1.tcpreset", 1.0f);
    const auto kick2 = rig.writeMarkedPreset ("Kick 2.tcpreset", 2.0f);
    const auto kick10 = rig.writeMarkedPreset ("kick 10.tcpreset", 10.0f);
    // Its content would load as a preset, so it is the extension that keeps it out of the list.
    // The two files below Boom stay out because listPresets does not go into subfolders.
    rig.writeMarkedPreset ("notes.txt", 99.0f);
    const auto inCategory = rig.writeMarkedPreset ("Boom/A.tcpreset", 50.0f);
    rig.writeMarkedPreset ("Boom/Deeper/B.tcpreset", 60.0f);

    EXPECT_EQ (PresetFiles::listPresets (rig.presetsFolder()),
               juce::StringArray (kick1.getFullPathName(), kick2.getFullPathName(), kick10.getFullPathName()));

    struct Case
    {
        const char* name;
        juce::File current;
        int direction;
        juce::File expected;
    };

    const Case cases[] = {
        { "none, back: the last", {}, -1, kick10 },
        { "none, forward: the first", {}, +1, kick1 },
        { "forward", kick1, +1, kick2 },
        { "forward past digits", kick2, +1, kick10 },
        { "last, forward: wraps", kick10, +1, kick1 },
        { "first, back: wraps", kick1, -1, kick10 },
        { "inside a category", inCategory, +1, inCategory }, // the only preset there: nothing loads
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each case sets its own starting point, so its result does not hang on the case before
        // it.
        if (c.current == juce::File())
            rig.presets->showNoPreset();
        else
            ASSERT_TRUE (rig.presets->loadPreset (c.current));

        const auto loaded = rig.presets->stepPreset (c.direction);
        // stepPreset returns true when it moved to another preset. With A alone in Boom, wrapping
        // leads back to A, so the result is false and the current preset stays.
        EXPECT_EQ (loaded, c.expected != c.current);
        EXPECT_EQ (rig.presets->getCurrentPresetPath(), c.expected.getFullPathName());
    }

    // A category with two presets: stepping stays inside it.
    const auto secondInCategory = rig.writeMarkedPreset ("Boom/B.tcpreset", 51.0f);
    ASSERT_TRUE (rig.presets->loadPreset (inCategory));
    ASSERT_TRUE (rig.presets->stepPreset (+1));
    EXPECT_EQ (rig.presets->getCurrentPresetPath(), secondInCategory.getFullPathName());
    ASSERT_TRUE (rig.presets->stepPreset (+1));
    EXPECT_EQ (rig.presets->getCurrentPresetPath(), inCategory.getFullPathName());
    // 50 is the mark of Boom/A, so the last step applied the file's content as well as its path.
    EXPECT_FLOAT_EQ (rig.processor.masterParams().pitchSemi, 50.0f);

    // The current preset was deleted: stepping starts again from L/Presets.
    ASSERT_TRUE (rig.presets->loadPreset (kick2));
    ASSERT_TRUE (kick2.deleteFile());
    // Counting back from where Kick 2 used to be would give Kick 1. Getting kick 10, the last in
    // the folder, shows the step started as if no preset were current.
    ASSERT_TRUE (rig.presets->stepPreset (-1));
    EXPECT_EQ (rig.presets->getCurrentPresetPath(), kick10.getFullPathName());
}

TEST (PresetFiles, StepDoesNothingWithoutPresets)
{
    struct Case
    {
        const char* name;
        // Changes a newly built rig, whose Presets folder does not exist yet, into the situation
        // the case names.
        std::function<void (PresetRig&)> setUp;
    };

    const Case cases[] = {
        { "no library linked", [] (PresetRig& rig) { rig.session.libraryPath = {}; } },
        { "library path is not a folder",
          [] (PresetRig& rig) { rig.session.libraryPath = rig.folder.file ("none").getFullPathName(); } },
        { "no Presets folder", [] (PresetRig&) {} },
        { "empty Presets folder", [] (PresetRig& rig) { rig.presetsFolder().createDirectory(); } },
        { "presets only in a category", [] (PresetRig& rig) { rig.writeMarkedPreset ("Boom/A.tcpreset", 1.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetRig rig;
        c.setUp (rig);
        EXPECT_FALSE (rig.presets->stepPreset (+1));
        // Both directions are tried because back and forward start from opposite ends of the list,
        // and an empty list has neither.
        EXPECT_FALSE (rig.presets->stepPreset (-1));
        EXPECT_EQ (rig.presets->getCurrentPresetPath(), juce::String());
    }
}

TEST (PresetFiles, DisplayNamesAndPreviewFiles)
{
    struct Case
    {
        const char* path;
        const char* name;
    };

    // Only the last extension goes, so "Kick.v2.tcpreset" gives "Kick.v2". A name that is nothing
    // but the extension is kept whole, as the result would otherwise be empty, and a dot in a
    // folder name does not count as the start of an extension.
    const Case cases[] = { { "/L/Presets/Deep.tcpreset", "Deep" },
                           { "/L/Presets/.tcpreset", ".tcpreset" },
                           { "/L/Presets/a.tcpreset", "a" },
                           { "/L/Presets/Kick.v2.tcpreset", "Kick.v2" },
                           { "/L/Pre.sets/NoExtension", "NoExtension" },
                           { "/L/Presets/Deep.TCPRESET", "Deep" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (PresetFiles::displayName (c.path), c.name);
    }

    const juce::File library ("/L");
    // The category folder has no part in the result: a preset in Boom and one directly in Presets
    // give the same preview file. The paths need not exist, since only names are worked on.
    EXPECT_EQ (PresetFiles::getPreviewFile (library, juce::File ("/L/Presets/Boom/Deep.tcpreset")),
               juce::File ("/L/Presets/.previews/Deep_preview.wav"));
    EXPECT_EQ (PresetFiles::getPreviewFile (library, juce::File ("/L/Presets/Deep.tcpreset")),
               juce::File ("/L/Presets/.previews/Deep_preview.wav"));
}
} // namespace
