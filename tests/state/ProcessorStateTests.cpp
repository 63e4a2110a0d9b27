/*
 * Checks that a kick and its session settings survive the way through the host's state block.
 * StatefulProcessor joins a processor to a KickSession: state and restore pass through the
 * plug-in's own state calls, while stateText gives the state as XML text, so two processors can be
 * compared at once. The tests design a kick, save it, restore it into a second processor and
 * compare text, values or rendered notes. Others restore damaged blocks, missing samples and
 * settings out of range. Samples are read again from their files on a restore, so the temporary
 * library must still be there then.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "engine/KickRenderer.h"
#include "library/KickSession.h"
#include "state/ProcessorState.h"
#include "state/StateDocument.h"
#include "support/KickValues.h"
#include "support/ParameterEvents.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
// Indexed by layer, 0 to 4, so writeLayerSample must be given an index in that range.
const char* const layerFolders[] = { "Transient", "Punch", "TopKick", "CrunchBass", "Sub" };

/** A processor that keeps its kick in the host's state block, as the plug-in does, on a library. */
struct StatefulProcessor
{
    explicit StatefulProcessor (const juce::File& library)
    {
        session.setLibraryPath (library.getFullPathName());
        statetest::prepare (processor);
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }

    juce::String stateText() const { return ProcessorState::createState (processor, session.statePart())->toString(); }

    void load (int layer, const juce::File& file)
    {
        // A failed ASSERT returns from this function, which must therefore be void; the test that
        // called it carries on.
        ASSERT_TRUE (processor.layer (layer).loadSample (file, processor.getFormatManager()));
    }

    // Processor and session refer to each other. The processor is built first, so codecFor
    // receives a session that is not constructed yet and must do no more than keep a reference to
    // it. Swapping the two members would only turn the problem round, since the session takes the
    // processor.
    ThudcraftAudioProcessor processor{ {}, KickSession::codecFor (session) };
    KickSession session{ processor };
};

/** A short tone, different for every layer and variant, in the library's layer folder. */
juce::File writeLayerSample (const juce::File& library, int index, int variant = 0)
{
    // Gives 60 Hz for layer 0, 69 Hz for its variant 1 and 95 Hz for layer 1, so a sample left in
    // the wrong place changes the rendered sound.
    auto audio = test::sine (60.0 + 35.0 * index + 9.0 * variant, 0.4, rate, 0.5f, 2);
    audio.applyGainRamp (0, audio.getNumSamples(), 1.0f, 0.0f);
    const auto folder = library.getChildFile (layerFolders[index]);
    folder.createDirectory();
    // Index and variant are both in the name, so k1v0.wav and k1v1.wav lie side by side and
    // writing one leaves the other intact.
    return test::writeWav (folder.getChildFile ("k" + juce::String (index) + "v" + juce::String (variant) + ".wav"), audio, rate);
}

/** The block with the first occurrence of some bytes replaced by as many others, its length
    declared as before. */
juce::MemoryBlock withBytesReplaced (const juce::MemoryBlock& block, const char* from, const char* to)
{
    // Built with an explicit length because the block starts with a binary header, which may
    // contain zero bytes.
    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    const auto at = bytes.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    // The header holds the length of the text, so a replacement of another length would test a
    // wrong length instead of a damaged byte.
    EXPECT_EQ (std::strlen (from), std::strlen (to));

    auto replaced = bytes;
    // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
    // a text that was not found leaves the block unchanged here.
    if (at != std::string::npos)
        replaced.replace (at, std::strlen (from), to);
    return { replaced.data(), replaced.size() };
}

juce::File renderNote (ThudcraftAudioProcessor& processor, const juce::File& file)
{
    EXPECT_TRUE (KickRenderer (processor).renderNoteToFile (file, 60));
    return file;
}

// The tests declare it before their processors, so the folder with the samples is removed after
// the processors are gone.
struct Library
{
    Library() { folder.file ("Lib").createDirectory(); }
    juce::File root() const { return folder.file ("Lib"); }
    test::TempFolder folder;
};

/** A kick away from every default: three layers of five, effects, master knobs, the output
    volume and what a preset does not hold. */
void designKick (StatefulProcessor& kick, const juce::File& library)
{
    auto& p = kick.processor;

    // Layers 2 and 4 stay empty on purpose: the reopening test fills them beforehand and expects
    // them to be emptied.
    for (const auto index : { 0, 1, 3 })
        kick.load (index, writeLayerSample (library, index));

    p.layer (0).params.gainDb = -3.0f;
    p.layer (1).params.pitch = 4.0f;
    p.layer (1).params.mute = true;
    p.layer (3).params.pan = 0.4f;
    // The reopening test looks for 41 after a restore, which reads the sample anew, so the stored
    // note has to outlast the loading of the file.
    p.layer (3).params.rootNote = 41;
    p.layer (3).params.rootDetected = false;
    p.layer (0).chain.setSlotType (1, distortionEffect);
    p.masterFxChain().setSlotType (0, filterEffect);
    p.masterParams().pitchSemi = -2.0f;
    p.masterParams().pogoAmount = 0.05f;
    p.masterParams().volumeDb = -4.5f;
    // Only the path is set and no such file is written, so a restore must bring the path back
    // without needing the preset.
    kick.session.setPresetPath (library.getChildFile ("Presets/Deep.tcpreset").getFullPathName());
    kick.session.statePart().lockedLayers = { true, false, true, false, false };
    p.loopOnHold().loopOnHold = true;
    // SessionSettingsBeyondTheirRangesAreReadAtTheNearestEnd expects this 128, the fade of 80,
    // channel 5 and note 36 for the settings a case leaves alone, so the numbers must change in
    // both places.
    p.loopOnHold().loopBpm = 128.0f;
    p.interruptFade() = 80.0f;
    p.sidechainTrigger().sidechainEnabled = true;
    p.sidechainTrigger().sidechainChannel = 5;
    p.sidechainTrigger().sidechainNote = 36;
}

TEST (ProcessorState, AProjectBringsBackTheWholeKickWhateverTheProcessorHeldBefore)
{
    Library library;
    StatefulProcessor original (library.root());
    designKick (original, library.root());
    const auto block = original.state();

    // The processor a project reopens into may hold another kick, with all five layers full.
    StatefulProcessor reopened (library.root());
    for (int i = 0; i < Layer::numLayers; ++i)
        reopened.load (i, writeLayerSample (library.root(), i, 1));
    reopened.processor.layer (2).params.solo = true;
    // The exact opposite of the locks in designKick, so a lock that was not restored shows on
    // whichever layer it is.
    reopened.session.statePart().lockedLayers = { false, true, false, true, true };

    reopened.restore (block);

    EXPECT_EQ (reopened.stateText(), original.stateText());
    EXPECT_TRUE (reopened.processor.layer (2).getSample().isEmpty()) << "a layer saved empty must not keep a stale sample";
    EXPECT_TRUE (reopened.processor.layer (4).getSample().isEmpty());
    EXPECT_EQ (reopened.session.getPresetPath(), original.session.getPresetPath());
    EXPECT_EQ (reopened.session.getLocks(), original.session.getLocks());
    EXPECT_EQ (reopened.processor.layer (3).params.rootNote.get(), 41);

    // Compares what the host sees, parameter by parameter in its 0 to 1 scale, and names the one
    // that differs.
    for (int i = 0; i < reopened.processor.getParameters().size(); ++i)
        EXPECT_EQ (reopened.processor.getParameters()[i]->getValue(), original.processor.getParameters()[i]->getValue())
            << reopened.processor.getParameters()[i]->getName (64);

    // Loop on Hold is switched off for a render, so both renders are single notes.
    const auto a = renderNote (original.processor, library.folder.file ("original.wav"));
    const auto b = renderNote (reopened.processor, library.folder.file ("reopened.wav"));
    // Guards against two silent renders, which would match as well.
    EXPECT_GT (statetest::peakOf (a), 0.01f);
    EXPECT_EQ (statetest::compareWavFiles (a, b), juce::String());
}

TEST (ProcessorState, EveryStoredSettingOfAKickComesBackAsTheSameValue)
{
    // Samples inside the library, outside it and missing, and every stored setting off its
    // default: the kick read back equals the one written once its samples (read again from
    // their files) are the ones it had.
    Library library;
    StatefulProcessor original (library.root());
    original.load (0, writeLayerSample (library.root(), 0));
    original.load (2, writeLayerSample (library.root(), 2));
    original.load (3, test::writeWav (library.folder.file ("outside.wav"), test::sine (70.0, 0.3, rate, 0.5f, 2), rate));
    auto kick = original.processor.kick();
    test::changeEveryStoredSetting (kick);
    // Layer 4 has no sample loaded, so this path is what the state stores for it. It is written in
    // the stored form, token and backslashes included, and must come back letter for letter.
    kick.layers[4].missingSample = "%LibraryPath%\\Sub\\gone.wav";
    original.processor.setKick (kick);
    // Makes sure that setKick took on every changed setting; otherwise the comparison at the end
    // would start from a kick that was never saved.
    ASSERT_TRUE (original.processor.kick() == kick);

    StatefulProcessor reopened (library.root());
    reopened.restore (original.state());
    auto restored = reopened.processor.kick();

    for (int i = 0; i < Kick::numLayers; ++i)
    {
        SCOPED_TRACE (i);
        auto& layer = restored.layers[(size_t) i];
        EXPECT_EQ (layer.file(), kick.layers[(size_t) i].file());
        EXPECT_NE (layer.sample, kick.layers[(size_t) i].sample) << "read again from its file";
        // The restored sample counts as different from the original even though both name the same
        // file. Putting the original in its place lets the comparison below cover all the other
        // settings.
        layer.sample = kick.layers[(size_t) i].sample;
    }

    EXPECT_TRUE (restored == kick);
    EXPECT_TRUE (restored.play == kick.play);
    EXPECT_TRUE (restored.master == kick.master);
}

TEST (ProcessorState, BlocksItDidNotWriteLeaveTheKickAsItIs)
{
    juce::MemoryBlock otherRoot, noDocument, truncated, overlong;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), otherRoot);
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (ProcessorState::rootTag), noDocument);

    Library library;
    StatefulProcessor source (library.root());
    designKick (source, library.root());
    const auto good = source.state();
    // The header stays whole and still declares the full length, but the text breaks off in the
    // middle.
    truncated.append (good.getData(), good.getSize() / 2);
    // The first 8 bytes are the header JUCE puts before the text, a marker and the text's length.
    // Taken from the good block, they announce the whole document.
    overlong.append (good.getData(), 8);
    overlong.append ("<ThudcraftState", 15); // declares far more text than it has

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // The blocks fail at different stages: some have no usable header, two hold well-formed XML
    // with the wrong root or nothing inside it, and two hold text that ends too early. Sizes are
    // given by hand because the noise contains a zero byte.
    const Case cases[] = {
        { "empty, as earlier versions saved it", {} },
        { "a host's placeholder text", juce::MemoryBlock ("0.", 2) },
        { "noise", juce::MemoryBlock ("\x13\x77\x01\xfe\x00\x42\x99\x10\x11\x12", 10) },
        { "another root", otherRoot },
        { "a state without a kick", noDocument },
        { "cut in half", truncated },
        { "cut after the header", overlong },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StatefulProcessor kick (library.root());
        // The processor holds a sample and a changed knob, so a restore that reset it to an empty
        // kick would be noticed.
        kick.load (0, writeLayerSample (library.root(), 0, 2));
        kick.processor.masterParams().pitchSemi = 3.0f;
        const auto before = kick.stateText();
        const auto replacedBefore = kick.processor.getKickReplacedCount();

        kick.restore (c.block);

        EXPECT_EQ (kick.stateText(), before);
        // The text alone would not tell if the same kick had been put back in place; the count
        // would.
        EXPECT_EQ (kick.processor.getKickReplacedCount(), replacedBefore);
    }
}

TEST (ProcessorState, ADamagedByteInAProjectCostsOneCharacterNotTheKick)
{
    Library library;
    StatefulProcessor original (library.root());
    designKick (original, library.root());
    const auto good = original.state();
    const auto presets = library.root().getChildFile ("Presets");

    // presetPath is the path expected after the restore, since the first case damages the path
    // itself. The literals in the cases break after a hex escape because the "e" that follows is a
    // hex digit too and would be taken as part of it.
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        juce::String presetPath;
    };

    // A byte outside UTF-8 reads as Windows-1252, as in a text file.
    const Case cases[] = {
        { "a Latin-1 letter in a name",
          withBytesReplaced (good, "Deep.tcpreset",
                             "D\xe9"
                             "ep.tcpreset"),
          presets
              .getChildFile (juce::CharPointer_UTF8 ("D\xc3\xa9"
                                                     "ep.tcpreset"))
              .getFullPathName() },
        { "a byte never in UTF-8 as the text's last", withBytesReplaced (good, "</ThudcraftState>", "</ThudcraftState\xff"),
          original.session.getPresetPath() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StatefulProcessor reopened (library.root());
        reopened.restore (c.block);

        EXPECT_EQ (reopened.session.getPresetPath(), c.presetPath);
        // Puts the undamaged path back, so the comparison shows that nothing but that one
        // character was lost. In the second case, where the closing tag was hit, it changes
        // nothing.
        reopened.session.setPresetPath (original.session.getPresetPath());
        EXPECT_EQ (reopened.stateText(), original.stateText());
    }
}

TEST (ProcessorState, AMissingSampleLeavesItsLayerEmptyKeepsItsPathAndTheRestPlays)
{
    Library library;
    StatefulProcessor original (library.root());
    const auto kept = writeLayerSample (library.root(), 0);
    const auto lost = writeLayerSample (library.root(), 1);
    original.load (0, kept);
    original.load (1, lost);
    const auto block = original.state();
    // Moved only after the state was taken, so the block names a file that is no longer there.
    ASSERT_TRUE (lost.moveFileTo (library.folder.file ("away.wav")));

    StatefulProcessor reopened (library.root());
    reopened.restore (block);

    EXPECT_EQ (reopened.processor.layer (0).getFile(), kept.getFullPathName());
    EXPECT_TRUE (reopened.processor.layer (1).getSample().isEmpty());
    // The layer keeps the path in its stored form, with the token in place of the library folder,
    // so that the next save can write it again.
    EXPECT_EQ (reopened.processor.layer (1).missingSample,
               StateDocument::toStoredSamplePath (lost.getFullPathName(), library.root()));
    EXPECT_TRUE (reopened.processor.layer (1).missingSample.startsWith ("%LibraryPath%"));
    EXPECT_GT (statetest::peakOf (renderNote (reopened.processor, library.folder.file ("rest.wav"))), 0.01f);

    // Saving the project again keeps the path; once the file is back, the kick is whole again.
    const auto savedAgain = reopened.state();
    ASSERT_TRUE (library.folder.file ("away.wav").moveFileTo (lost));
    StatefulProcessor later (library.root());
    later.restore (savedAgain);
    EXPECT_EQ (later.processor.layer (1).getFile(), lost.getFullPathName());
    // Equal text means that the round with the file missing left no trace in the layer.
    EXPECT_EQ (later.stateText(), original.stateText());
}

TEST (ProcessorState, RestoringTellsTheHostOfTheChangedParametersOnlyAndTheEditorToRefresh)
{
    Library library;
    StatefulProcessor source (library.root());
    // These two are the only differences from a newly built processor, so only they may be
    // reported to the host.
    source.processor.masterParams().pitchSemi = 7.0f;
    source.processor.layer (2).params.mute = true;
    const auto block = source.state();

    StatefulProcessor target (library.root());
    // Starts listening after the target was built and prepared, so only the events of the restore
    // are recorded.
    test::ParameterEvents events (target.processor);
    const auto replacedBefore = target.processor.getKickReplacedCount();
    target.restore (block);

    // Each change is wrapped in its own begin and end, which hosts need to group it as one
    // gesture. Values are in the host's 0 to 1 scale: 0.6458 is 31/48, which is what a linear
    // range from -24 to 24 gives for 7.
    const std::vector<juce::String> expected{ "begin master_pitchSemi", "value master_pitchSemi 0.6458", "end master_pitchSemi",
                                              "begin layer2_mute",      "value layer2_mute 1.0000",      "end layer2_mute" };
    EXPECT_EQ (events.events(), expected);
    // The editor can tell from a changed count that the kick was replaced and that it has to
    // refresh.
    EXPECT_NE (target.processor.getKickReplacedCount(), replacedBefore);
}
TEST (ProcessorState, SessionSettingsBeyondTheirRangesAreReadAtTheNearestEnd)
{
    // The cases show the ends at 20 and 999 bpm, 0 and 500 ms, channels 1 and 16, and notes 0 and
    // 127. A tempo of 174 lies inside and must come through unchanged.
    struct Case
    {
        const char* attribute;
        const char* stored;
        float loopBpm, interruptFadeMs;
        int sidechainChannel, sidechainNote;
    };

    // Each case stores one setting; the others read as designKick left them.
    const Case cases[] = {
        { "loopBpm", "5", 20.0f, 80.0f, 5, 36 },
        { "loopBpm", "5000", 999.0f, 80.0f, 5, 36 },
        { "loopBpm", "174", 174.0f, 80.0f, 5, 36 },
        { "interruptFadeMs", "-3", 128.0f, 0.0f, 5, 36 },
        { "interruptFadeMs", "9000", 128.0f, 500.0f, 5, 36 },
        { "sidechainChannel", "0", 128.0f, 80.0f, 1, 36 },
        { "sidechainChannel", "40", 128.0f, 80.0f, 16, 36 },
        { "sidechainNote", "-4", 128.0f, 80.0f, 5, 0 },
        { "sidechainNote", "300", 128.0f, 80.0f, 5, 127 },
    };

    Library library;
    StatefulProcessor source (library.root());
    designKick (source, library.root());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.attribute) + "=" + c.stored);
        // Made anew for each case, so the attribute changed by one case does not reach the next.
        const auto state = ProcessorState::createState (source.processor, source.session.statePart());
        // Writes into the document itself, so the value reaches the reader as it stands, without
        // passing through the source processor's settings.
        state->setAttribute (c.attribute, c.stored);

        StatefulProcessor kick (library.root());
        ASSERT_TRUE (ProcessorState::restoreState (kick.processor, kick.session.statePart(), *state));
        EXPECT_EQ (kick.processor.loopOnHold().loopBpm.get(), c.loopBpm);
        EXPECT_EQ (kick.processor.interruptFade().get(), c.interruptFadeMs);
        EXPECT_EQ (kick.processor.sidechainTrigger().sidechainChannel.get(), c.sidechainChannel);
        EXPECT_EQ (kick.processor.sidechainTrigger().sidechainNote.get(), c.sidechainNote);
    }
}
} // namespace
