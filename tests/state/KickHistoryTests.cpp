/*
 * Changes a processor, calls record or takeInChanges on its history, then steps back and forth and
 * compares the processor with what it held before. Each history is built once the starting kick is
 * in place, because that kick is where the first step leads back to. Sameness is judged by the
 * text of the state document, by rendered audio or by the kick values themselves, depending on
 * what the test is after. The last test measures the memory held instead.
 */
#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include "StateTestSupport.h"
#include "engine/KickRenderer.h"
#include "state/KickHistory.h"
#include "state/PresetFiles.h"
#include "state/ProcessorState.h"
#include "state/StateDocument.h"
#include "support/KickValues.h"
#include "support/TestAudio.h"

/** Undo and redo of the whole kick: steps recorded after edits, changes from outside taken in
    without a step, presets and samples brought back exactly, and the bounds of the history. */
namespace
{
constexpr double rate = 44100.0;

juce::File writeTone (const juce::File& file, double hz)
{
    // The ramp takes the tone from full level down to silence over its 0.4 seconds, so it doesn't
    // break off at the end.
    auto audio = test::sine (hz, 0.4, rate, 0.5f, 2);
    audio.applyGainRamp (0, audio.getNumSamples(), 1.0f, 0.0f);
    return test::writeWav (statetest::makeParent (file), audio, rate);
}

struct HistoryRig
{
    HistoryRig()
    {
        session.libraryPath = library.getFullPathName();
        statetest::prepare (processor);
    }

    // Each call makes a new renderer, so two renders differ only through the processor they are
    // given.
    juce::AudioBuffer<float> render() { return KickRenderer (processor).renderNote (60); }

    // The order matters: library is initialised from folder, so folder has to be declared before
    // it.
    test::TempFolder folder;
    juce::File library = folder.file ("Lib");
    ThudcraftAudioProcessor processor;
    ProcessorState::SessionPart session;
};

// Samples must be equal exactly, without a tolerance, because undo restores values and doesn't
// approximate them. A failed ASSERT leaves only this helper, so the first difference is reported
// once and the calling test goes on.
void expectSameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST (KickHistory, UndoAndRedoStepThroughEveryKindOfEdit)
{
    HistoryRig rig;
    auto& p = rig.processor;
    const auto tone = writeTone (rig.library.getChildFile ("Sub/tone.wav"), 55.0);
    KickHistory history (p, rig.session);
    EXPECT_FALSE (history.record()) << "nothing changed yet";

    // Each edit is one step: a knob, an envelope time, a marker, a sample load, an effect and a
    // master knob.
    const std::function<void()> edits[] = {
        [&] { p.layer (0).params.gainDb = -4.0f; },
        [&] { p.layer (0).params.envelope.decayMs = 80.0f; },
        [&] { p.layer (0).params.sustainMarkerMs = 120.0f; },
        [&] { ASSERT_TRUE (p.layer (4).loadSample (tone, p.getFormatManager())); },
        [&] { p.layer (4).chain.setSlotType (0, distortionEffect); },
        [&] { p.masterParams().pitchSemi = 3.0f; },
    };

    // states[n] is the state after n edits, with the untouched kick at 0, so six edits make seven
    // entries.
    std::vector<juce::String> states{ ProcessorState::createState (p, rig.session)->toString() };
    for (const auto& edit : edits)
    {
        edit();
        EXPECT_TRUE (history.record());
        states.push_back (ProcessorState::createState (p, rig.session)->toString());
    }
    EXPECT_EQ (history.undoSteps(), (int) std::size (edits));

    // Undoing step 6 must give states[5], and undoing step 1 gives states[0]. Stopping above 0
    // also keeps the unsigned index from wrapping round.
    for (auto step = states.size() - 1; step > 0; --step)
    {
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (ProcessorState::createState (p, rig.session)->toString(), states[step - 1]) << "after undoing step " << step;
    }
    EXPECT_FALSE (history.undo());
    // Undo takes a loaded sample away again, leaving the layer as empty as it began.
    EXPECT_TRUE (p.layer (4).getSample().isEmpty());

    for (size_t step = 1; step < states.size(); ++step)
    {
        ASSERT_TRUE (history.redo());
        EXPECT_EQ (ProcessorState::createState (p, rig.session)->toString(), states[step]) << "after redoing step " << step;
    }
    EXPECT_FALSE (history.redo());
    EXPECT_EQ (p.layer (4).getFile(), tone.getFullPathName());
}

TEST (KickHistory, UndoAfterAPresetLoadBringsBackTheExactKickBefore)
{
    HistoryRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.layer (1).loadSample (writeTone (rig.library.getChildFile ("Punch/a.wav"), 90.0), p.getFormatManager()));
    p.layer (1).params.pitch = 2.5f;
    p.layer (1).chain.setSlotType (0, distortionEffect);
    p.layer (1).chain.setSlotEnabled (0, true);
    p.masterParams().pogoAmount = 0.05f;

    // Another kick, saved as a preset.
    const auto preset = rig.library.getChildFile ("Presets/Other.tcpreset");
    {
        // This processor lives only inside the block; the test gets its kick through the preset
        // file.
        ThudcraftAudioProcessor other;
        ASSERT_TRUE (other.layer (3).loadSample (writeTone (rig.library.getChildFile ("CrunchBass/b.wav"), 70.0),
                                                 other.getFormatManager()));
        other.layer (3).params.gainDb = 4.0f;
        statetest::makeParent (preset);
        ASSERT_TRUE (StateDocument::writePresetFile (preset, other.kick(), rig.library, test::withoutKnobs));
    }

    // Built after the setup above, so the sample, pitch and effect are part of the starting kick
    // and the preset load becomes the only step.
    KickHistory history (p, rig.session);
    const auto before = rig.render();
    // Two silent renders would compare equal whatever undo did, so the kick has to be audible
    // first.
    ASSERT_GT (before.getMagnitude (0, before.getNumSamples()), 0.01f);

    ASSERT_TRUE (PresetFiles (p, rig.session).loadPreset (preset));
    // One call after the load turns all that the preset changed into a single step, which one undo
    // takes back.
    ASSERT_TRUE (history.record());
    const auto loaded = rig.render();

    ASSERT_TRUE (history.undo());
    expectSameAudio (rig.render(), before);

    ASSERT_TRUE (history.redo());
    expectSameAudio (rig.render(), loaded);
}

TEST (KickHistory, ChangesFromOutsideAreTakenInWithoutAStep)
{
    // Automation moves a knob between two edits: it is no step of its own, and undoing the edit
    // after it leaves the automated value.
    HistoryRig rig;
    auto& p = rig.processor;
    KickHistory history (p, rig.session);

    p.layer (2).params.pan = 0.5f; // automation
    // Makes the moved pan part of the kick that the next step starts from. Otherwise the undo
    // below would take the pan back together with the gain.
    history.takeInChanges();
    EXPECT_FALSE (history.canUndo());

    p.layer (2).params.gainDb = -6.0f; // an edit
    ASSERT_TRUE (history.record());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (p.layer (2).params.gainDb.get(), 0.0f);
    EXPECT_EQ (p.layer (2).params.pan.get(), 0.5f);
    EXPECT_FALSE (history.canUndo());
}

TEST (KickHistory, ANewStepForgetsTheRedoneAndTheOldestStepsGoFirst)
{
    HistoryRig rig;
    auto& p = rig.processor;
    KickHistory history (p, rig.session);

    p.layer (0).params.fine = 10.0f;
    history.record();
    history.undo();
    ASSERT_TRUE (history.canRedo());
    // The step waiting to be redone holds a fine tune of 10. A different edit at this point
    // replaces that future, so redo must have nothing left.
    p.layer (0).params.fine = 20.0f;
    history.record();
    EXPECT_FALSE (history.canRedo());

    // Together with the fine tune's step this records 51 more than the history holds. Each delay
    // is half a millisecond longer than the last, so no edit repeats a value and every one is a
    // step.
    for (int edit = 1; edit <= KickHistory::maxSteps + 50; ++edit)
    {
        p.layer (0).params.delayMs = (float) edit * 0.5f;
        ASSERT_TRUE (history.record());
    }
    EXPECT_EQ (history.undoSteps(), KickHistory::maxSteps);

    // The condition does the work: each pass undoes one step, until undo returns false at the
    // oldest kick kept.
    while (history.undo())
    {
    }
    // 251 kicks were left behind; the 51 oldest are gone (the first kick, the fine tune's and
    // those of the first 49 delays), so the oldest kick left holds the 50th delay.
    EXPECT_EQ (p.layer (0).params.delayMs.get(), 25.0f);
    // The fine tune's step was dropped as well, so undoing everything can't go back to a kick from
    // before it.
    EXPECT_EQ (p.layer (0).params.fine.get(), 20.0f);
}
TEST (KickHistory, UndoAndRedoHandBackTheExactValuesWithoutReadingASample)
{
    HistoryRig rig;
    auto& p = rig.processor;
    const auto tone = writeTone (rig.library.getChildFile ("Sub/tone.wav"), 55.0);
    ASSERT_TRUE (p.layer (4).loadSample (tone, p.getFormatManager()));
    KickHistory history (p, rig.session);
    // A copy of its own, which the edits to the processor below don't touch.
    const auto before = p.kick();

    auto edited = before;
    test::changeEveryStoredSetting (edited);
    edited.layers[1].sample = before.layers[4].sample; // a sample shared by two layers
    p.setKick (edited);
    ASSERT_TRUE (history.record());
    EXPECT_FALSE (history.record()) << "nothing changed since the step";
    // Record has to compare values: setKick being called isn't a change in itself.
    p.setKick (p.kick());
    EXPECT_FALSE (history.record()) << "the same kick handed over again is no change";

    // Undo and redo bring back the values themselves: the sample stays in memory, its file gone.
    ASSERT_TRUE (tone.deleteFile());
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (p.kick() == before);
    EXPECT_EQ (p.layer (4).getFile(), tone.getFullPathName());
    // Undo must also move the state that record compares with. Otherwise this call would record
    // the undone kick as a new step and lose the redo needed next.
    EXPECT_FALSE (history.record()) << "an undo is no edit";

    ASSERT_TRUE (history.redo());
    EXPECT_TRUE (p.kick() == edited);
    // Both layers must share one sample again, as they did when the edited kick was handed over.
    EXPECT_EQ (p.layer (1).sharedSample(), p.layer (4).sharedSample());
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.undoSteps(), 1);
}

TEST (KickHistory, ASampleKeptByManyStepsCountsOnceTowardsTheBound)
{
    HistoryRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.layer (0).loadSample (writeTone (rig.library.getChildFile ("Sub/long.wav"), 60.0), p.getFormatManager()));
    auto kick = p.kick();
    // Puts one sample in every layer, where counting by layer would go furthest wrong. Layer 0 is
    // given its own sample, which changes nothing.
    for (auto& layer : kick.layers)
        layer.sample = kick.layers[0].sample;
    p.setKick (kick);

    KickHistory history (p, rig.session);
    constexpr int steps = 20;
    for (int edit = 1; edit <= steps; ++edit)
    {
        // Runs from -0.5 dB down to -10 dB, so all 20 edits differ and each is recorded.
        p.layer (2).params.gainDb = -0.5f * (float) edit;
        ASSERT_TRUE (history.record());
    }

    const auto& sample = *kick.layers[0].sample;
    // Channels times length times the size of a float: 17,640 samples in two channels would take
    // 141,120 bytes.
    const auto sampleBytes = (size_t) sample.audio.getNumChannels() * (size_t) sample.length() * sizeof (float);
    // The sample must be counted, but only once. The upper bound adds room for two Kick values per
    // step, 40 in all, and for no second copy of the audio.
    EXPECT_GE (history.bytesHeld(), sampleBytes);
    EXPECT_LT (history.bytesHeld(), sampleBytes + (size_t) steps * 2 * sizeof (Kick))
        << "the steps hold one sample, not one per layer and step";
}
} // namespace
