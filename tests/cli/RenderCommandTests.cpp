/*
 * Runs the render command inside the test process and checks its exit status, its two text streams
 * and the files it leaves. Except for the analysis test, which builds its own preset, the tests
 * start from a CommandRig: it saves a kick with one library sample as a preset, and the command
 * then has to load that preset from disk. Rendered audio is compared with a file made from the
 * same preset through PresetFiles and KickRenderer. The output folder is only named by the rig, so
 * a test creates it when its case needs it to exist.
 */
#include <vector>

#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include "cli/RenderCommand.h"
#include "engine/KickRenderer.h"
#include "library/KickExport.h"
#include "state/PresetFiles.h"
#include "state/StateDocument.h"
#include "state/StateTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TestAudio.h"

namespace
{
/** A standard MIDI file with one note, for the commands that read one. */
juce::File writeOneNoteMidi (const juce::File& file)
{
    // Event times are in ticks: with 480 ticks to the quarter note, the note from 0 to 480 lasts
    // one quarter.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    // The stream is local, so it is flushed and closed before the caller uses the returned file.
    juce::FileOutputStream stream (file);
    EXPECT_TRUE (stream.openedOk() && midi.writeTo (stream));
    return file;
}

/** A library with one sample and a preset using it, stored relative to the library. */
struct CommandRig
{
    CommandRig()
    {
        // This processor lives only as long as the constructor. What the tests render afterwards
        // comes from the preset file, not from settings left in memory.
        ThudcraftAudioProcessor processor;
        const auto sample = test::writeWav (statetest::makeParent (library.getChildFile ("Punch/k.wav")),
                                            test::sine (90.0, 0.25, 44100.0, 0.7f), 44100.0);
        EXPECT_TRUE (processor.layer (1).loadSample (sample, processor.getFormatManager()));
        // The settings reach into the layer, its envelope, the master chain and the knobs, so the
        // preset carries values from each of these parts.
        processor.layer (1).params.pitch = 2.5f;
        processor.layer (1).params.envelope.decayMs = 60.0f;
        processor.masterFxChain().setSlotType (0, distortionEffect);
        processor.masterFxChain().setSlotEnabled (0, true);
        processor.masterFxChain().setSlotMix (0, 0.5f);
        const MasterKnobs knobs{ 1.0f, 10.0f, 0.2f, 0.05f, 1.0f, 350.0f };
        // Passing the library makes the sample path be stored behind "%LibraryPath%". A run
        // therefore finds the sample only when it is told where the library is.
        EXPECT_TRUE (StateDocument::writePresetFile (preset, test::kickWithKnobs (processor, knobs), library));
    }

    /** Runs the command; out and err are kept. */
    int run (const juce::StringArray& args)
    {
        // Fresh streams for each run: out and err hold the text of the latest run alone, so a test
        // must check them before it runs the command again.
        juce::MemoryOutputStream outStream, errStream;
        const auto status = runRenderCommand (args, outStream, errStream);
        out = outStream.toString();
        err = errStream.toString();
        return status;
    }

    /** Runs the command on raw arguments, as the program's main hands them over. */
    int runBytes (std::vector<const char*> args)
    {
        // The program name takes position 0, as in a real argv, so the first argument of a test is
        // number 1 in the command's messages. The list is taken by value, which leaves the
        // caller's table unchanged.
        args.insert (args.begin(), "thudcraft-render");
        juce::MemoryOutputStream outStream, errStream;
        const auto status = runRenderCommand ((int) args.size(), args.data(), outStream, errStream);
        out = outStream.toString();
        err = errStream.toString();
        return status;
    }

    /** The preset rendered in-process, the way the application renders it. */
    juce::File reference (int note, double rate = 44100.0)
    {
        // A new processor for each call, so nothing carries over from an earlier render. The
        // library path has to be in the session before the preset is loaded, since the sample is
        // looked up during loading.
        ThudcraftAudioProcessor processor;
        statetest::prepare (processor, rate, 512);
        ProcessorState::SessionPart session;
        session.libraryPath = library.getFullPathName();
        PresetFiles presets (processor, session);
        EXPECT_TRUE (presets.loadPreset (preset));
        // The file goes beside the output folder, not into it, so it does not disturb the tests
        // that count the files there. The name holds the note but not the rate: two calls for one
        // note name the same file.
        const auto file = folder.file ("reference" + juce::String (note) + ".wav");
        EXPECT_TRUE (KickRenderer (processor).renderNoteToFile (file, note));
        return file;
    }

    // Must stay the first member: library, preset and output are initialised from it in order of
    // declaration, and the constructor body then uses them.
    test::TempFolder folder;
    juce::File library = folder.file ("Lib");
    juce::File preset = folder.file ("Kick.tcpreset");
    juce::File output = folder.file ("Out");
    juce::String out, err;
};

TEST (RenderCommand, OneNoteIsTheSameAsTheInProcessRender)
{
    // A single note needs an existing output folder, which the rig does not make; the table of bad
    // input holds the case without one.
    CommandRig rig;
    ASSERT_TRUE (rig.output.createDirectory().wasOk());
    const auto wav = rig.output.getChildFile ("kick.wav");

    // The run is asserted, not just expected, because without a file the comparisons below would
    // only add noise. The command's own message is printed on failure.
    ASSERT_EQ (rig.run ({ rig.preset.getFullPathName(), "--note", "64", "--library", rig.library.getFullPathName(), "--out",
                          wav.getFullPathName() }),
               0)
        << rig.err;
    EXPECT_EQ (rig.err, juce::String());
    // An empty text from compareWavFiles means no difference. Two silent files would also match,
    // which is why the peak is checked as well.
    EXPECT_EQ (statetest::compareWavFiles (wav, rig.reference (64)), juce::String());
    EXPECT_GT (statetest::peakOf (wav), 0.01f); // the sample was found and sounds
    // Exactly one entry, so no temporary file stays behind next to the result.
    EXPECT_EQ (rig.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (RenderCommand, DefaultsToNote60AndHonoursTheRate)
{
    CommandRig rig;
    ASSERT_TRUE (rig.output.createDirectory().wasOk());
    const auto wav = rig.output.getChildFile ("kick.wav");

    // No --note is given, and the reference is rendered for note 60 at 48000 Hz, so both the
    // default note and the rate have to be right for the files to match.
    ASSERT_EQ (rig.run ({ rig.preset.getFullPathName(), "--rate", "48000", "--library", rig.library.getFullPathName(), "--out",
                          wav.getFullPathName() }),
               0)
        << rig.err;
    EXPECT_EQ (statetest::compareWavFiles (wav, rig.reference (60, 48000.0)), juce::String());
}

TEST (RenderCommand, ARangeWritesOneExportFilePerNote)
{
    // Unlike the single-note tests, this one does not create the output folder: with --notes the
    // path names a folder and the command makes it.
    CommandRig rig;

    ASSERT_EQ (rig.run ({ rig.preset.getFullPathName(), "--notes", "59-61", "--library", rig.library.getFullPathName(), "--out",
                          rig.output.getFullPathName() }),
               0)
        << rig.err;

    // Both ends of the range count: 59-61 gives the three notes 59, 60 and 61.
    EXPECT_EQ (rig.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);

    for (int note = 59; note <= 61; ++note)
    {
        SCOPED_TRACE (note);
        EXPECT_EQ (statetest::compareWavFiles (rig.output.getChildFile (KickExport::exportFileName (note)), rig.reference (note)),
                   juce::String());
    }
}

TEST (RenderCommand, HelpGoesToOut)
{
    CommandRig rig;
    // Help is a success, so it ends with status 0 and leaves err empty, and it needs no preset.
    EXPECT_EQ (rig.run ({ "--help" }), 0);
    EXPECT_TRUE (rig.out.startsWith ("Usage: thudcraft-render"));
    EXPECT_EQ (rig.err, juce::String());
}

TEST (RenderCommand, BadInputFailsWithOneLineAndWritesNothing)
{
    CommandRig rig;
    const auto presetPath = rig.preset.getFullPathName();
    const auto outFile = rig.output.getChildFile ("k.wav").getFullPathName();
    const auto notXml = statetest::writeText (rig.folder.file ("junk.tcpreset"), "junk").getFullPathName();
    const auto otherXml = statetest::writeText (rig.folder.file ("other.tcpreset"), "<Other/>").getFullPathName();
    const auto aFile = statetest::writeText (rig.folder.file ("plain.txt"), "x").getFullPathName();
    const auto libraryPath = rig.library.getFullPathName();
    const auto sample = rig.library.getChildFile ("Punch/k.wav");
    const auto samplePath = sample.getFullPathName();
    // The contents are read before the first case runs, because some cases name the sample or the
    // MIDI file as the output. Each run is then checked against these copies.
    const auto sampleBytes = sample.loadFileAsString();
    const auto sampleLink = rig.folder.file ("link.wav").getFullPathName();
    // The link lies outside the library and has another name, so comparing path texts would not
    // show that it leads to the preset's own sample.
    ASSERT_TRUE (sample.createSymbolicLink (juce::File (sampleLink), true));
    const auto midiPath = writeOneNoteMidi (rig.folder.file ("one.mid")).getFullPathName();
    const auto midiBytes = juce::File (midiPath).loadFileAsString();

    // The flag says whether the output folder exists when the command starts; it is false only for
    // the case about a missing folder.
    struct Case
    {
        const char* name;
        juce::StringArray args;
        bool createOutputFolder;
    };

    // Each entry is a complete argument list. The cases that write onto the sample also pass
    // --library, since the stored path leads to that sample only through the library. The preset
    // name with a line break in it is there for the one-line check below: the message must not be
    // split by a name it quotes.
    const Case cases[] = {
        { "missing preset", { rig.folder.file ("none.tcpreset").getFullPathName(), "--out", outFile }, true },
        { "preset named across two lines", { rig.folder.file ("no\nsuch.tcpreset").getFullPathName(), "--out", outFile }, true },
        { "preset not XML", { notXml, "--out", outFile }, true },
        { "preset of another kind", { otherXml, "--out", outFile }, true },
        { "no preset", { "--out", outFile }, true },
        { "two presets", { presetPath, presetPath, "--out", outFile }, true },
        { "unknown option", { presetPath, "--loud", "--out", outFile }, true },
        { "note above 127", { presetPath, "--note", "128", "--out", outFile }, true },
        { "negative note", { presetPath, "--note", "-1", "--out", outFile }, true },
        { "note not a number", { presetPath, "--note", "C3", "--out", outFile }, true },
        { "note with trailing text", { presetPath, "--note", "60x", "--out", outFile }, true },
        { "range reversed", { presetPath, "--notes", "70-60", "--out", outFile }, true },
        { "range outside", { presetPath, "--notes", "100-130", "--out", outFile }, true },
        { "range without dash", { presetPath, "--notes", "60", "--out", outFile }, true },
        { "note and range", { presetPath, "--note", "60", "--notes", "60-61", "--out", outFile }, true },
        { "rate zero", { presetPath, "--rate", "0", "--out", outFile }, true },
        { "rate negative", { presetPath, "--rate", "-44100", "--out", outFile }, true },
        { "rate not a number", { presetPath, "--rate", "fast", "--out", outFile }, true },
        { "rate beyond any double", { presetPath, "--rate", "1e5555555555", "--out", outFile }, true },
        { "missing --out", { presetPath, "--note", "60" }, true },
        { "option without value", { presetPath, "--out" }, true },
        { "library missing", { presetPath, "--library", rig.folder.file ("NoLib").getFullPathName(), "--out", outFile }, true },
        { "one note into a folder", { presetPath, "--out", rig.output.getFullPathName() }, true },
        { "output folder missing", { presetPath, "--out", outFile }, false },
        { "output below a file", { presetPath, "--out", aFile + "/k.wav" }, true },
        { "range into a file", { presetPath, "--notes", "60-61", "--out", aFile }, true },
        { "output is the preset", { presetPath, "--out", presetPath }, true },
        { "output is the preset's sample", { presetPath, "--library", libraryPath, "--out", samplePath }, true },
        { "output is the sample through a link", { presetPath, "--library", libraryPath, "--out", sampleLink }, true },
        { "output is the MIDI file", { presetPath, "--library", libraryPath, "--midi", midiPath, "--out", midiPath }, true },
        { "analysis of a range", { presetPath, "--library", libraryPath, "--notes", "60-61", "--analyze" }, true },
        { "analysis of a MIDI file", { presetPath, "--library", libraryPath, "--midi", midiPath, "--analyze" }, true },
        { "analysis into the preset", { presetPath, "--library", libraryPath, "--analyze", "--out", presetPath }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied before every case, so a file left by one case cannot be counted in the next.
        rig.output.deleteRecursively();

        if (c.createOutputFolder)
        {
            ASSERT_TRUE (rig.output.createDirectory().wasOk());
        }

        EXPECT_NE (rig.run (c.args), 0);
        EXPECT_TRUE (rig.err.startsWith ("thudcraft-render: "));
        // The closing line break is trimmed first, so a line break found here would be one inside
        // the message.
        EXPECT_EQ (rig.err.trimEnd().indexOfChar ('\n'), -1); // one line
        EXPECT_EQ (rig.out, juce::String());
        EXPECT_EQ (rig.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_TRUE (rig.preset.existsAsFile());
        EXPECT_EQ (juce::File (aFile).loadFileAsString(), "x");
        // A refused output path must leave the file it names as it was, including when the path
        // reaches it through the link.
        EXPECT_EQ (sample.loadFileAsString(), sampleBytes);
        EXPECT_EQ (juce::File (midiPath).loadFileAsString(), midiBytes);
    }
}

TEST (RenderCommand, AnArgumentThatIsNotUtf8IsRefusedBeforeAnyIsRead)
{
    CommandRig rig;
    // These strings own the bytes that the tables below point into with c_str(), so they must
    // outlive every run.
    const auto preset = rig.preset.getFullPathName().toStdString();
    const auto out = rig.output.getChildFile ("k.wav").getFullPathName().toStdString();
    ASSERT_TRUE (rig.output.createDirectory().wasOk());

    struct Case
    {
        const char* name;
        std::vector<const char*> args;
        const char* message;
    };

    // The number in a message is the position in argv: in { preset, "--out", "caf\xe9.wav" } the
    // bad name is argument 3. Bytes that are not valid text are shown as \x and two hex digits,
    // the rest as it is. The literal for the lone continuation byte is written in two pieces
    // because a hex escape takes in every hex digit that follows, so "\xa260" would be a single
    // escape.
    const Case cases[] = {
        { "a Latin-1 file name", { preset.c_str(), "--out", "caf\xe9.wav" }, "argument 3 is not UTF-8 text: \"caf\\xe9.wav\"" },
        { "a sequence cut short", { "kick\xc3", "--out", out.c_str() }, "argument 1 is not UTF-8 text: \"kick\\xc3\"" },
        { "a lone continuation byte",
          { preset.c_str(), "--note",
            "\xa2"
            "60" },
          "argument 3 is not UTF-8 text: \"\\xa260\"" },
        { "a byte never in UTF-8", { preset.c_str(), "--out", "\xff\xff-" }, "argument 3 is not UTF-8 text: \"\\xff\\xff-\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The exact status is checked here: 2, as for the other unusable arguments in these tests,
        // while a failed write gives 1.
        EXPECT_EQ (rig.runBytes (c.args), 2);
        EXPECT_EQ (rig.err, "thudcraft-render: " + juce::String (c.message) + "\n");
        EXPECT_EQ (rig.out, juce::String());
        EXPECT_EQ (rig.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // Text beyond ASCII is read as it is: this preset is not found by its own name.
    const auto umlauts = rig.folder.file (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f.tcpreset"));
    // The file does not exist, so the run fails with 2 again, but this time the message must quote
    // the decoded name.
    EXPECT_EQ (rig.runBytes ({ umlauts.getFullPathName().toRawUTF8(), "--out", out.c_str() }), 2);
    EXPECT_TRUE (rig.err.contains (umlauts.getFullPathName())) << rig.err;

    const auto library = rig.library.getFullPathName().toStdString();
    // The same raw entry point succeeds with good arguments, which shows that the failures above
    // come from the arguments and not from the way they are passed.
    EXPECT_EQ (rig.runBytes ({ preset.c_str(), "--library", library.c_str(), "--out", out.c_str() }), 0) << rig.err;
    EXPECT_TRUE (rig.output.getChildFile ("k.wav").existsAsFile());
}

TEST (RenderCommand, AnalyzePrintsTheTailsFundamentalAsOneJsonLine)
{
    // A 55 Hz sine decaying by e every 0.3 s in a key-tracking layer rooted at C3: note 60 plays
    // it as it is (A0 with C3 = 60), note 67 a fifth up (82.41 Hz, E1).
    test::TempFolder folder;
    // The library lies in its own subfolder, which keeps the sample out of the file count at the
    // end of the test.
    const auto library = folder.file ("Lib");
    const auto preset = folder.file ("Tail.tcpreset");
    {
        ThudcraftAudioProcessor processor;
        auto tail = test::sine (55.0, 1.5, 44100.0, 0.8f, 2);
        // The factor falls to 1/e at frame 13230, which is 0.3 s at 44100 Hz, and to about 0.007
        // at the end of the 1.5 s.
        for (int i = 0; i < tail.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                tail.setSample (c, i, tail.getSample (c, i) * (float) std::exp (-i / (0.3 * 44100.0)));
        const auto sample = test::writeWav (statetest::makeParent (library.getChildFile ("Sub/tail.wav")), tail, 44100.0);
        ASSERT_TRUE (processor.layer (0).loadSample (sample, processor.getFormatManager()));
        // With key tracking on and the root at 60, note 60 leaves the pitch alone and note 67
        // raises it by seven semitones: 55 Hz times 2^(7/12), about 1.498, is 82.41 Hz.
        processor.layer (0).params.keyTrack = true;
        processor.layer (0).params.rootNote = 60;
        ASSERT_TRUE (StateDocument::writePresetFile (preset, processor.kick(), library, test::withoutKnobs));
    }

    struct Case
    {
        juce::StringArray args;
        double hz;
        const char* note;
    };
    const auto presetPath = preset.getFullPathName();
    const auto libraryPath = library.getFullPathName();
    // The second case also changes the block size, so the result has to hold for blocks of 64 as
    // well as for the default.
    const Case cases[] = {
        { { presetPath, "--library", libraryPath, "--analyze" }, 55.0, "A0" },
        { { presetPath, "--library", libraryPath, "--note", "67", "--block", "64", "--analyze" },
          55.0 * std::exp2 (7.0 / 12.0),
          "E1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::MemoryOutputStream out, err;
        ASSERT_EQ (runRenderCommand (c.args, out, err), 0) << err.toString();
        EXPECT_EQ (err.toString(), juce::String());

        const auto text = out.toString();
        ASSERT_TRUE (text.endsWithChar ('\n'));
        // Together with the line break required above, this allows exactly one line, so a script
        // can read the output as a single JSON object.
        EXPECT_EQ (text.trimEnd().indexOfChar ('\n'), -1);
        const auto json = juce::JSON::parse (text);
        EXPECT_NEAR ((double) json["fundamental_hz"], c.hz, 0.5);
        EXPECT_EQ (json["note"].toString(), c.note);
        // The tighter of the two pitch checks: ten cents are about 0.32 Hz at 55 Hz and 0.48 Hz at
        // 82.41 Hz, against the 0.5 Hz allowed for the fundamental.
        EXPECT_LT (std::abs ((double) json["cents"]), 10.0);
        EXPECT_LT ((double) json["peak_dbfs"], 0.0);
        EXPECT_GT ((double) json["length_ms"], 1000.0);
    }

    // An empty name gives the folder itself. Only files directly in it are counted, so the library
    // folder does not add to the number.
    EXPECT_EQ (folder.file ("").getNumberOfChildFiles (juce::File::findFiles), 1); // the preset, nothing written
}

TEST (RenderCommand, AMissingSampleStopsTheRenderUnlessAllowed)
{
    CommandRig rig;
    // The folder must exist for two reasons: the WAV is to be written into it, and it is also
    // passed as the library. It holds no Punch/k.wav, so the lookup fails on the sample and not on
    // the library option.
    ASSERT_TRUE (rig.output.createDirectory().wasOk());
    const auto wav = rig.output.getChildFile ("k.wav");

    // No library given and none linked here: the "%LibraryPath%" sample cannot be found.
    const juce::StringArray args{ rig.preset.getFullPathName(), "--library", rig.output.getFullPathName(), "--out",
                                  wav.getFullPathName() };
    EXPECT_EQ (rig.run (args), 2);
    EXPECT_TRUE (rig.err.contains ("sample of layer Punch not found: %LibraryPath%")) << rig.err;
    // The message also has to name the option that lets the render go ahead.
    EXPECT_TRUE (rig.err.contains ("--allow-missing"));
    EXPECT_FALSE (wav.exists());

    auto allowed = args;
    allowed.add ("--allow-missing");
    // With the option the same problem is still reported, but as a warning: the status is 0 and
    // the file is written.
    EXPECT_EQ (rig.run (allowed), 0) << rig.err;
    EXPECT_TRUE (rig.err.contains ("warning: sample of layer Punch not found"));
    EXPECT_TRUE (wav.existsAsFile());
}

TEST (RenderCommand, AFullDiskExitsOneNamingEveryFileAndLeavesNoPartOfOne)
{
    CommandRig rig;
    ASSERT_TRUE (rig.output.createDirectory().wasOk());
    const auto library = rig.library.getFullPathName();
    const auto single = rig.output.getChildFile ("kick.wav");
    // Written without a limit, this is the old file that the failing run below must not damage;
    // its bytes are kept for the comparison.
    ASSERT_EQ (rig.run ({ rig.preset.getFullPathName(), "--library", library, "--out", single.getFullPathName() }), 0);
    juce::MemoryBlock before;
    single.loadFileAsData (before);

    {
        // The limit holds only inside this block, so the checks after it run under normal
        // conditions.
        test::FileSizeLimit fullDisk (20000);
        EXPECT_EQ (
            rig.run ({ rig.preset.getFullPathName(), "--note", "40", "--library", library, "--out", single.getFullPathName() }),
            1);
        EXPECT_TRUE (rig.err.contains ("could not write " + single.getFullPathName())) << rig.err;

        // This replaces rig.err, so the message about the single file has to be checked before it.
        EXPECT_EQ (rig.run ({ rig.preset.getFullPathName(), "--notes", "60-62", "--library", library, "--out",
                              rig.output.getChildFile ("range").getFullPathName() }),
                   1);
    }

    // Notes 60, 61 and 62 are C3, Db3 and D3. All three names must appear, so the command has to
    // go on to the next note after a failed one instead of stopping at the first.
    for (const auto* name : { "Thudcraft_Export_C3.wav", "Thudcraft_Export_Db3.wav", "Thudcraft_Export_D3.wav" })
        EXPECT_TRUE (rig.err.contains (rig.output.getChildFile ("range").getChildFile (name).getFullPathName())) << name;

    juce::MemoryBlock after;
    single.loadFileAsData (after);
    EXPECT_TRUE (before == after) << "the old file is untouched";
    // The folder for the range may stay, but it must be empty, without even a partial file.
    EXPECT_EQ (rig.output.getChildFile ("range").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Counts files only, so the range folder is left out and the old kick.wav is the one that
    // remains.
    EXPECT_EQ (rig.output.getNumberOfChildFiles (juce::File::findFiles), 1);
}
} // namespace

namespace
{
TEST (RenderCommand, StarterKitWritesTheKitIntoTheFolderAndKeepsWhatIsThere)
{
    CommandRig rig;
    // Only a name so far: the command has to create the folder itself.
    const auto kit = rig.folder.file ("Kit");

    EXPECT_EQ (rig.run ({ "--starter-kit", kit.getFullPathName() }), 0) << rig.err;
    // The exact numbers tie this test to the contents of the kit, so adding or removing a sample
    // or preset means changing this line too.
    EXPECT_EQ (rig.out, "Starter kit: 40 samples and 14 presets added.\n");
    EXPECT_TRUE (kit.getChildFile ("Sub/Sub 01 Clean.wav").existsAsFile());
    EXPECT_TRUE (kit.getChildFile ("Presets/Hard/Hard Slam.tcpreset").existsAsFile());
    EXPECT_TRUE (kit.getChildFile ("Presets/.previews/Hard Slam_preview.wav").existsAsFile());

    // The option takes one folder and nothing else: an extra --out is refused with status 2, and
    // so is a missing folder name below.
    EXPECT_EQ (rig.run ({ "--starter-kit", kit.getFullPathName(), "--out", "x" }), 2);
    EXPECT_TRUE (rig.err.contains ("--starter-kit needs one library folder"));
    EXPECT_EQ (rig.run ({ "--starter-kit" }), 2);
}
} // namespace
