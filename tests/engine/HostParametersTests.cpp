#include <gtest/gtest.h>

#include "engine/HostParameters.h"
#include "files/LibraryFolder.h"
#include "library/KickSession.h"
#include "library/LibraryTestSupport.h"
#include "library/RandomSamples.h"
#include "state/PresetFiles.h"
#include "support/HostSideValues.h"
#include "support/ParameterEvents.h"
#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

// Searches the processor's list by paramID and passes over parameters of other types. The
// reference belongs to the processor and is valid only as long as the processor lives.
KickHostParameter& parameterWithId (ThudcraftAudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* kick = dynamic_cast<KickHostParameter*> (parameter); kick != nullptr && kick->paramID == id)
            return *kick;

    // ADD_FAILURE marks the test as failed without leaving the function, so a reference must still
    // be returned. The first parameter stands in for the unknown one, and later failures in the
    // same test may just follow from that.
    ADD_FAILURE() << "no parameter " << id;
    return *dynamic_cast<KickHostParameter*> (processor.getParameters()[0]);
}

// A saved project automates parameters by these identifiers: renaming or reordering one breaks
// every project that used it, so the list is written out here rather than derived.
TEST (HostParameters, IdentifiersAndOrderStayAsProjectsSavedThem)
{
    const juce::StringArray masterIds{ "master_pitchSemi",      "master_fineCents", "master_pogoAmount", "master_stretchRatio",
                                       "master_stretchSplitMs", "master_pan",       "master_volumeDb" };
    const juce::StringArray layerSuffixes{ "gainDb", "pan", "pitch", "fine", "delayMs", "mute", "solo" };

    // Master parameters come first, then seven for each layer in turn: index 7 is layer0_gainDb
    // and index 14 is layer1_gainDb.
    juce::StringArray expected (masterIds);
    for (int layer = 0; layer < Layer::numLayers; ++layer)
        for (const auto& suffix : layerSuffixes)
            expected.add ("layer" + juce::String (layer) + "_" + suffix);

    ThudcraftAudioProcessor processor;
    juce::StringArray ids, names;

    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        // A fatal assertion, because the next line dereferences the pointer.
        ASSERT_NE (withId, nullptr);
        ids.add (withId->paramID);
        names.add (parameter->getName (100));
        EXPECT_TRUE (parameter->isAutomatable()) << withId->paramID;
    }

    EXPECT_EQ (ids, expected);
    EXPECT_TRUE (names.contains ("Master Pitch"));
    EXPECT_TRUE (names.contains ("Crunch/Bass Gain"));
    // removeDuplicates works in place, so it runs on a copy and the sizes are compared afterwards.
    // The false argument keeps case significant: names that differ only in case count as distinct.
    auto distinct = names;
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), names.size()) << "two parameters share a name in the host's list";
}

TEST (HostParameters, TheHostReadsAndWritesTheKicksOwnValues)
{
    struct Case
    {
        const char* id;
        float normalised;
        std::function<float (ThudcraftAudioProcessor&)> kickValue;
        float expected;
        const char* text;
    };

    const Case cases[] = {
        { "master_pitchSemi", 0.75f, [] (auto& p) { return p.masterParams().pitchSemi.get(); }, 12.0f, "12.00" },
        { "master_volumeDb", 0.0f, [] (auto& p) { return p.masterParams().volumeDb.get(); }, -30.0f, "-30.0" },
        { "master_stretchRatio", 1.0f, [] (auto& p) { return p.masterParams().stretchRatio.get(); }, 2.0f, "2.00" },
        { "layer3_gainDb", 1.0f, [] (auto& p) { return p.layer (3).params.gainDb.get(); }, 10.0f, "10.00" },
        { "layer4_delayMs", 0.5f, [] (auto& p) { return p.layer (4).params.delayMs.get(); }, 100.0f, "100.00" },
        { "layer2_mute", 1.0f, [] (auto& p) { return p.layer (2).params.mute.get() ? 1.0f : 0.0f; }, 1.0f, "On" },
        { "layer0_solo", 0.0f, [] (auto& p) { return p.layer (0).params.solo.get() ? 1.0f : 0.0f; }, 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ThudcraftAudioProcessor processor;
        auto& parameter = parameterWithId (processor, c.id);

        parameter.setValue (c.normalised);
        EXPECT_FLOAT_EQ (c.kickValue (processor), c.expected);
        EXPECT_FLOAT_EQ (parameter.getValue(), c.normalised);
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.text);
        EXPECT_NEAR (parameter.getValueForText (c.text), c.normalised, 1.0e-6f);
    }

    // A value set by the editor or a preset is what the host reads back.
    ThudcraftAudioProcessor processor;
    processor.layer (1).params.pan = -0.5f;
    EXPECT_FLOAT_EQ (parameterWithId (processor, "layer1_pan").getValue(), 0.25f);
    processor.masterParams().pitchSemi = 99.0f; // beyond the range: the host sees its end
    EXPECT_FLOAT_EQ (parameterWithId (processor, "master_pitchSemi").getValue(), 1.0f);
}

TEST (HostParameters, AutomatingTheMasterPitchChangesTheRenderedPitch)
{
    test::Rig rig (rate, 128);
    rig.load (0, test::sine (110.0, 3.0, rate, 0.5f, 2), rate);
    auto& masterPitch = parameterWithId (rig.processor, "master_pitchSemi");

    rig.noteOn();
    const auto before = rig.renderSeconds (1.0);
    // 12 semitones become (12 + 24) / 48 = 0.75 here. The second note then has to sound an octave
    // higher, 220 Hz instead of 110.
    masterPitch.setValue (masterPitch.convertTo0to1 (12.0f)); // as a host's automation lane writes it
    rig.noteOn();
    const auto after = rig.renderSeconds (1.0);

    // Leaves out the first 0.3 s of each render, so the note's start does not disturb the count of
    // zero crossings. The 5 cents allowed below are about 0.3 Hz at 110 Hz.
    const auto steady = [] (const juce::AudioBuffer<float>& out)
    { return test::zeroCrossingFrequency (out, 0, (int) (0.3 * rate), (int) (0.5 * rate), rate); };
    EXPECT_LT (std::abs (test::cents (steady (before), 110.0)), 5.0);
    EXPECT_LT (std::abs (test::cents (steady (after), 220.0)), 5.0);
}

TEST (HostParameters, EditsAreToldToTheHostAsGesturesButItsOwnAutomationIsNotEchoed)
{
    ThudcraftAudioProcessor processor;
    processor.prepareToPlay (rate, 64);
    test::ParameterEvents events (processor);
    auto& gain = parameterWithId (processor, "layer1_gainDb");

    // A knob drag: one gesture, every move.
    gain.beginUserGesture();
    gain.setFromUser (5.0f);
    gain.setFromUser (10.0f);
    gain.endUserGesture();
    // A click outside a drag is a gesture of its own.
    gain.setFromUser (-10.0f);

    const std::vector<juce::String> expected{ "begin layer1_gainDb", "value layer1_gainDb 0.7500", "value layer1_gainDb 1.0000",
                                              "end layer1_gainDb",   "begin layer1_gainDb",        "value layer1_gainDb 0.0000",
                                              "end layer1_gainDb" };
    EXPECT_EQ (events.events(), expected);
    EXPECT_FLOAT_EQ (processor.layer (1).params.gainDb, -10.0f);

    // A MIDI controller moves the master pitch on the audio thread; the host hears of it later,
    // from the message thread, as a gesture.
    events.clear();
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 10);
    processor.processBlock (block, midi);
    EXPECT_TRUE (events.events().empty());
    processor.getHostParameters().reportControllerMoves();
    EXPECT_EQ (events.events(),
               (std::vector<juce::String>{ "begin master_pitchSemi", "value master_pitchSemi 1.0000", "end master_pitchSemi" }));

    // The host's own automation is not reported back to it.
    events.clear();
    parameterWithId (processor, "master_fineCents").setValue (0.2f);
    processor.getHostParameters().reportControllerMoves();
    EXPECT_TRUE (events.events().empty());
}

/** Sets every host parameter as host automation does (nothing is told), to a value of its own
    off its default: the others spread over their ranges from `start`, switches on for a
    `start` below 0.45 and off above. */
void moveEveryHostParameter (ThudcraftAudioProcessor& processor, float start)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const auto isSwitch = parameter->isBoolean();
        const auto value = isSwitch ? (start < 0.45f ? 1.0f : 0.0f) : std::fmod (start + 0.037f * (float) i, 0.9f) + 0.05f;
        const auto onDefault = !isSwitch && std::abs (value - parameter->getDefaultValue()) < 0.01f;
        parameter->setValue (onDefault ? value + 0.02f : value);
    }
}

std::vector<float> hostParameterValues (ThudcraftAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** A plug-in instance as a host holds it: the processor with its session (the state block, the
    undo history), presets and a linked library with a sample in every layer folder. */
struct KickInHost
{
    KickInHost()
    {
        LibraryFolder::createLibraryFolders (library);
        session.setLibraryPath (library.getFullPathName());

        for (int layer = 0; layer < Layer::numLayers; ++layer)
            test::writeSample (LibraryFolder::getLayerFolder (library, layer).getChildFile ("one.wav"));
    }

    test::ScopedHome home;
    test::TempFolder folder;
    juce::File library = folder.file ("Library");
    ThudcraftAudioProcessor processor{ {}, KickSession::codecFor (session) };
    KickSession session{ processor };
    PresetFiles presets{ processor, session.statePart() };
};

// JUCE's LV2 wrapper sends the host only the parameters whose listeners were told of a change:
// after a change of the whole kick every value that changed must have been told, with the
// value the kick holds afterwards.
TEST (HostParameters, TheHostIsToldEveryValueAWholeKickChangeMoves)
{
    struct Case
    {
        const char* change;
        std::function<void (KickInHost&)> prepare; // the kick before, and what to come back to
        std::function<void (KickInHost&)> apply;
        int changedAtLeast;
    };

    const Case cases[] = {
        { "a state restore (a project reopened, a host preset)",
          [] (KickInHost& k)
          {
              moveEveryHostParameter (k.processor, 0.1f);
              juce::MemoryBlock block;
              k.processor.getStateInformation (block);
              k.folder.file ("state.bin").replaceWithData (block.getData(), block.getSize());
              moveEveryHostParameter (k.processor, 0.5f);
          },
          [] (KickInHost& k)
          {
              juce::MemoryBlock block;
              k.folder.file ("state.bin").loadFileAsData (block);
              k.processor.setStateInformation (block.getData(), (int) block.getSize());
          },
          HostParameters::masterParams.size() + Layer::numLayers * HostParameters::layerParams.size() },
        { "a preset load",
          [] (KickInHost& k)
          {
              moveEveryHostParameter (k.processor, 0.2f);
              ASSERT_TRUE (k.presets.savePresetAs (k.folder.file ("Moved.tcpreset")));
              moveEveryHostParameter (k.processor, 0.6f);
          },
          [] (KickInHost& k) { ASSERT_TRUE (k.presets.loadPreset (k.folder.file ("Moved.tcpreset"))); },
          40 }, // a preset keeps the output volume out, the rest it holds
        { "undo",
          [] (KickInHost& k)
          {
              moveEveryHostParameter (k.processor, 0.3f);
              ASSERT_TRUE (k.session.getHistory().record());
          },
          [] (KickInHost& k) { ASSERT_TRUE (k.session.getHistory().undo()); },
          HostParameters::masterParams.size() + Layer::numLayers * HostParameters::layerParams.size() },
        { "RANDOM", [] (KickInHost& k) { moveEveryHostParameter (k.processor, 0.4f); },
          [] (KickInHost& k)
          {
              const auto rolled = RandomSamples::rollRandomSamples (k.processor, k.library, {});
              ASSERT_EQ (std::count (rolled.begin(), rolled.end(), true), Layer::numLayers);
          },
          Layer::numLayers * 5 }, // gain, pan, pitch, fine and delay go back to their defaults
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        KickInHost kick;
        c.prepare (kick);
        const auto before = hostParameterValues (kick.processor);
        test::HostSideValues host (kick.processor);

        c.apply (kick);

        const auto after = hostParameterValues (kick.processor);
        int changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += before[i] != after[i] ? 1 : 0;

        EXPECT_GE (changed, c.changedAtLeast);
        EXPECT_GE (host.toldCount(), changed);
        const auto stale = host.staleValues();
        EXPECT_TRUE (stale.empty()) << juce::StringArray (stale.data(), (int) stale.size()).joinIntoString ("\n");
    }
}

// A host shows and resets to the declared default (LV2 writes it into the plug-in's Turtle as
// convertFrom0to1 (getDefaultValue()), VST3 hands the normalised value over): it must be the
// parameter table's default in its own unit, exactly, the value a new kick holds, and written as
// the number it is.
TEST (HostParameters, TheDeclaredDefaultIsTheKicksDefaultInItsOwnUnit)
{
    ThudcraftAudioProcessor processor;
    const auto& hostParameters = processor.getHostParameters();
    int checked = 0;

    const auto expectDefault = [&] (const KickHostParameter* parameter, double expected)
    {
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (parameter->paramID.toStdString());
        const auto declared = parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_EQ (declared, (float) expected);
        EXPECT_EQ (declared, parameter->plainValue()) << "a new kick holds another value";
        EXPECT_EQ (juce::String (declared).getFloatValue(), (float) expected) << "written as " << juce::String (declared);
        ++checked;
    };

    for (const auto param : HostParameters::masterParams)
        expectDefault (hostParameters.find (param), getKickParamInfo (param).defaultValue);

    for (int layer = 0; layer < Layer::numLayers; ++layer)
        for (const auto param : HostParameters::layerParams)
            expectDefault (hostParameters.find (param, layer), getKickParamInfo (param).defaultValue);

    EXPECT_EQ (checked, processor.getParameters().size());
}
} // namespace
