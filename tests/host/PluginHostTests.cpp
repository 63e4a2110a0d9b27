#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

/** The built VST3 and LV2 plug-ins, loaded through JUCE's hosting classes and checked for what a
    host sees. The editor tests need a display; the session test also needs someone to click in
    the editor (scripts/plugin-host-session.sh does, with xdotool) and runs only when
    THUDCRAFT_HOST_SESSION is set. */
namespace
{
constexpr int designWidth = 1200;
constexpr int designHeight = 1136;
constexpr double tailSeconds = 2.0;

/** The plug-in formats live as long as the run: instances may keep using them. */
struct Formats
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};

Formats& formats()
{
    static Formats instance;
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& format, double rate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> types;
    juce::AudioPluginFormat* pluginFormat = nullptr;

    if (format == "VST3")
    {
        // The binary lies in Thudcraft.vst3/Contents/x86_64-linux.
        const auto bundle = juce::File (THUDCRAFT_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        formats().vst3.findAllTypesForFile (types, bundle.getFullPathName());
        pluginFormat = &formats().vst3;
    }
    else
    {
        const auto folder = juce::File (THUDCRAFT_LV2_BUNDLE).getParentDirectory();
        formats().lv2.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false);
        formats().lv2.findAllTypesForFile (types, THUDCRAFT_LV2_URI);
        pluginFormat = &formats().lv2;
    }

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*types[0], rate, blockSize, error);
    if (instance == nullptr)
        std::cerr << format << ": " << error << "\n";
    return instance;
}

// A normal top-level window: without a window manager, JUCE's other window types need atoms
// that only a window manager creates.
constexpr int windowStyle = juce::ComponentPeer::windowHasTitleBar;

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Renders blocks with a note-on at the start of the first; the loudest sample and whether any
    sample was not finite or any MIDI came out. */
struct Render
{
    float peak = 0.0f;
    bool allFinite = true;
    int midiEventsOut = 0;
};

Render renderNote (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks, int note)
{
    Render result;
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        audio.clear();
        midi.clear();
        if (block == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        if (block == numBlocks / 2 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), blockSize / 2);

        plugin.processBlock (audio, midi);
        result.midiEventsOut += midi.getNumEvents();

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = audio.getSample (c, i);
                result.allFinite = result.allFinite && std::isfinite (x);
                result.peak = std::max (result.peak, std::abs (x));
            }
    }
    return result;
}

/** A host transport playing at 120 bpm from the start of a bar. */
class Transport final : public juce::AudioPlayHead
{
public:
    static constexpr double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (0.0);
        info.setTimeSignature (TimeSignature{ 4, 4 });
        info.setIsPlaying (true);
        return info;
    }

    double ppq = 0.0;
};

/** Holds a note from the start of a bar with the transport running and tells whether the kick
    started again on the next two beats: silence just before each beat, the kick just after. */
bool kickRetriggersOnTheBeats (juce::AudioPluginInstance& plugin, Transport& transport)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int beat = 22050; // samples per beat at 120 bpm
    std::vector<float> left;
    juce::AudioBuffer<float> audio (2, blockSize);

    transport.ppq = 0.0;
    for (int block = 0; block < 130; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        if (block == 100) // past the second retrigger: let go, so that the next try starts clean
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

        audio.clear();
        plugin.processBlock (audio, midi);
        left.insert (left.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
        transport.ppq += blockSize / rate * Transport::bpm / 60.0;
    }

    const auto peakIn = [&left] (int from, int to)
    {
        float peak = 0.0f;
        for (int i = juce::jmax (0, from); i < juce::jmin ((int) left.size(), to); ++i)
            peak = juce::jmax (peak, std::abs (left[(size_t) i]));
        return peak;
    };

    for (const int start : { beat, 2 * beat })
    {
        const float before = peakIn (start - 2048, start - 64);
        const float after = peakIn (start, start + 441); // within 10 ms of the beat
        std::cout << "beat at " << start << ": " << before << " before, " << after << " after" << std::endl;
        if (after < 0.1f || before > 0.5f * after)
            return false;
    }
    return true;
}

class HostedPlugin : public ::testing::TestWithParam<const char*>
{
};

TEST_P (HostedPlugin, ReportsNoInputsOneStereoOutputMidiBothWaysNoLatencyAndATwoSecondTail)
{
    auto plugin = loadPlugin (GetParam(), 44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    // LV2 has no way to tell a host the tail; JUCE's LV2 host reports none.
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_NEAR (plugin->getTailLengthSeconds(), tailSeconds, 0.01);
    }
    plugin->releaseResources();
}

/** The size of the plug-in's own block inside the state a JUCE VST3 plug-in gives its host:
    the host wraps the component state in XML, and the plug-in's wrapper appends its private
    data (bypass, program) behind the plug-in's block, ending in a size and a marker. */
juce::int64 ownBlockSizeInVst3State (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return -1;

    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));

    const juce::String marker ("JUCEPrivateData");
    const auto size = (juce::int64) component.getSize();
    const auto markerSize = (juce::int64) marker.length();
    const auto* bytes = static_cast<const char*> (component.getData());
    if (size < markerSize + 16 || juce::String (bytes + size - markerSize, (size_t) markerSize) != marker)
        return -1;

    juce::int64 privateSize = 0;
    component.copyTo (&privateSize, (int) (size - markerSize - 8), sizeof (privateSize));
    return size - markerSize - 8 - privateSize - 8;
}

/** The plug-in's own state block inside the state a JUCE host keeps for it, and that state with
    another block in its place: for a VST3 the start of the base64 component state, before the
    wrapper's private data; for an LV2 the base64 text of the Turtle state string. A host stores
    exactly this in its project, so a kick given here is a kick given through a project. */
class OwnStateBlock
{
public:
    OwnStateBlock (const juce::String& formatName, const juce::MemoryBlock& state) : format (formatName), hostState (state) {}

    juce::MemoryBlock get() const
    {
        juce::MemoryBlock own;

        if (format == "VST3")
        {
            const auto component = vst3Component();
            own.append (component.getData(), (size_t) juce::jmax ((juce::int64) 0, ownBlockSizeInVst3State (hostState)));
        }
        else
        {
            own.fromBase64Encoding (lv2StateString());
        }

        return own;
    }

    juce::MemoryBlock withOwnBlock (const juce::MemoryBlock& own) const
    {
        if (format == "VST3")
        {
            const auto component = vst3Component();
            const auto oldSize = (size_t) ownBlockSizeInVst3State (hostState);
            juce::MemoryBlock replaced (own);
            replaced.append (static_cast<const char*> (component.getData()) + oldSize, component.getSize() - oldSize);

            auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* componentElement = xml->getChildByName ("IComponent");
            componentElement->deleteAllTextElements();
            componentElement->addTextElement (replaced.toBase64Encoding());
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            return result;
        }

        const auto text = hostState.toString();
        const auto start = text.indexOf (stateStringMarker) + juce::String (stateStringMarker).length();
        const auto end = text.indexOfChar (start, '"');
        const auto replaced = text.substring (0, start) + own.toBase64Encoding() + text.substring (end);
        return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    }

private:
    static constexpr const char* stateStringMarker = ":StateString> \"";

    juce::MemoryBlock vst3Component() const
    {
        juce::MemoryBlock component;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
        return component;
    }

    juce::String lv2StateString() const
    {
        const auto text = hostState.toString();
        const auto start = text.indexOf (stateStringMarker);
        if (start < 0)
            return {};
        const auto from = start + juce::String (stateStringMarker).length();
        return text.substring (from, text.indexOfChar (from, '"'));
    }

    juce::String format;
    juce::MemoryBlock hostState;
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

/** The left channel of a note rendered from the start of a block: the kick as the host hears it. */
std::vector<float> renderKick (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks)
{
    std::vector<float> left;
    juce::AudioBuffer<float> audio (2, blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        audio.clear();
        plugin.processBlock (audio, midi);
        left.insert (left.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
    }

    return left;
}

/** The frequency of a kick's body (from 20 ms to 400 ms): rising zero crossings, placed between
    samples by linear interpolation, counted over the time from the first to the last. */
double crossingsPerSecond (const std::vector<float>& kick, double rate)
{
    const auto from = (size_t) (0.02 * rate), to = std::min (kick.size(), (size_t) (0.4 * rate));
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (auto i = from + 1; i < to; ++i)
    {
        if (!(kick[i - 1] < 0.0f && kick[i] >= 0.0f))
            continue;

        const auto at = (double) (i - 1) + kick[i - 1] / (kick[i - 1] - kick[i]);
        first = first < 0.0 ? at : first;
        last = at;
        ++crossings;
    }

    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

void renderSilence (juce::AudioPluginInstance& plugin, int blockSize)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    audio.clear();
    plugin.processBlock (audio, midi);
}

TEST_P (HostedPlugin, AKickGivenThroughTheProjectStateComesBackInAFreshInstanceSoundingTheSame)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    const auto folder = juce::File::createTempFile ("thudcraft-host-state");
    ASSERT_TRUE (folder.createDirectory());

    // A decaying 80 Hz tone, as a kick's sample.
    const auto sample = folder.getChildFile ("kick.wav");
    {
        juce::AudioBuffer<float> tone (1, 22050);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i,
                            0.8f * std::sin (juce::MathConstants<float>::twoPi * 80.0f * (float) i / (float) rate)
                                * (1.0f - (float) i / (float) tone.getNumSamples()));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (sample), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    auto designed = loadPlugin (GetParam(), rate, blockSize);
    ASSERT_NE (designed, nullptr);
    designed->prepareToPlay (rate, blockSize);

    // Automation sets two parameters...
    parameterNamed (*designed, "Master Pitch")->setValueNotifyingHost (0.5f + 5.0f / 48.0f);
    parameterNamed (*designed, "Punch Gain")->setValueNotifyingHost (0.2f);
    renderSilence (*designed, blockSize);

    // ...and the project gives the sample and a layer pitch through the state.
    juce::MemoryBlock hostState;
    designed->getStateInformation (hostState);
    const OwnStateBlock own (GetParam(), hostState);
    const auto ownBlock = own.get();
    auto xml = juce::AudioProcessor::getXmlFromBinary (ownBlock.getData(), (int) ownBlock.getSize());
    ASSERT_NE (xml, nullptr) << "the plug-in keeps no state";
    ASSERT_TRUE (xml->hasTagName ("ThudcraftState"));
    auto* document = xml->getChildByName ("ThudcraftPreset");
    ASSERT_NE (document, nullptr);
    auto* sub = document->getChildElement (4);
    ASSERT_EQ (sub->getIntAttribute ("index"), 4);
    sub->setAttribute ("file", sample.getFullPathName());
    sub->setAttribute ("pitch", -3.0);
    juce::MemoryBlock kickBlock;
    juce::AudioProcessor::copyXmlToBinary (*xml, kickBlock);
    const auto given = own.withOwnBlock (kickBlock);
    designed->setStateInformation (given.getData(), (int) given.getSize());

    juce::MemoryBlock saved;
    designed->getStateInformation (saved);
    const auto savedXml = [&]
    {
        const auto block = OwnStateBlock (GetParam(), saved).get();
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }();
    ASSERT_NE (savedXml, nullptr);
    EXPECT_TRUE (savedXml->toString().contains (sample.getFileName()));
    EXPECT_NEAR (savedXml->getChildByName ("ThudcraftPreset")->getChildByName ("MasterKnobs")->getDoubleAttribute ("pitchSemi"),
                 5.0, 1.0e-4);

    auto reopened = loadPlugin (GetParam(), rate, blockSize);
    ASSERT_NE (reopened, nullptr);
    reopened->prepareToPlay (rate, blockSize);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto original = renderKick (*designed, blockSize, 120);
    const auto recalled = renderKick (*reopened, blockSize, 120);
    const auto peak = std::abs (
        *std::max_element (original.begin(), original.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    EXPECT_GT (peak, 0.05f) << "the kick given through the state must sound";
    EXPECT_TRUE (original == recalled) << "the recalled kick must sound exactly the same";

    for (const auto* name : { "Master Pitch", "Punch Gain", "Sub Pitch", "Output Volume" })
        EXPECT_FLOAT_EQ (parameterNamed (*reopened, name)->getValue(), parameterNamed (*designed, name)->getValue()) << name;

    EXPECT_NEAR (parameterNamed (*reopened, "Sub Pitch")->getValue(), 0.5f - 3.0f / 24.0f, 1.0e-4f);

    // Automating the master pitch from +5 to +12 semitones raises the kick by seven.
    parameterNamed (*reopened, "Master Pitch")->setValueNotifyingHost (0.75f);
    renderSilence (*reopened, blockSize);
    const auto raised = renderKick (*reopened, blockSize, 120);
    const auto ratio = crossingsPerSecond (raised, rate) / crossingsPerSecond (recalled, rate);
    EXPECT_NEAR (ratio, std::pow (2.0, 7.0 / 12.0), 0.02) << "the automated master pitch must move the kick's pitch";

    reopened->releaseResources();
    designed->releaseResources();
    folder.deleteRecursively();
}

struct RateAndBlock
{
    double rate;
    int blockSize;
};

TEST_P (HostedPlugin, ThousandsOfBlocksWithNotesAtSeveralRatesAndBlockSizesStayFiniteAndSendNoMidi)
{
    const RateAndBlock cases[] = { { 44100.0, 32 }, { 44100.0, 512 }, { 48000.0, 256 }, { 96000.0, 1024 }, { 22050.0, 64 } };
    int blocksRendered = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.blockSize) + " samples");
        auto plugin = loadPlugin (GetParam(), c.rate, c.blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (c.rate, c.blockSize);

        for (int note = 36; note < 36 + 20; ++note)
        {
            const auto result = renderNote (*plugin, c.blockSize, 50, note);
            blocksRendered += 50;
            EXPECT_TRUE (result.allFinite);
            EXPECT_LT (result.peak, 32.0f);
            EXPECT_EQ (result.midiEventsOut, 0) << "only the sidechain trigger, which is off, sends MIDI";
        }
        plugin->releaseResources();
    }
    EXPECT_GE (blocksRendered, 5000);
}

TEST_P (HostedPlugin, EditorOpensAtItsDesignSizeAndCloses)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    juce::Component window;
    window.setBounds (0, 0, designWidth, designHeight);
    window.addToDesktop (windowStyle);

    auto plugin = loadPlugin (GetParam(), 44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    window.addAndMakeVisible (*editor);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    EXPECT_EQ (editor->getWidth(), designWidth);
    EXPECT_EQ (editor->getHeight(), designHeight);

    window.removeChildComponent (editor.get());
    editor = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

/** Driven from outside: the host shows the editor at the top-left corner of the screen, says
    READY, and waits until a note it plays every 300 ms sounds, which it does once a click on the
    editor's ">" has loaded a preset from the library in the settings folder. Then it says LOOP
    and waits until a held note retriggers on the host's beats, once a click has switched Loop on
    Hold on. */
TEST_P (HostedPlugin, APresetChosenInTheEditorPlaysAndLoopsOnTheHostsBeats)
{
    if (!hasDisplay() || juce::SystemStats::getEnvironmentVariable ("THUDCRAFT_HOST_SESSION", {}).isEmpty())
        GTEST_SKIP() << "needs a display and a script that clicks";

    auto plugin = loadPlugin (GetParam(), 44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::Component window;
    window.setName (juce::String ("Thudcraft host ") + GetParam());
    window.addToDesktop (windowStyle);
    window.setBounds (0, 0, designWidth, designHeight);
    window.addAndMakeVisible (*editor);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

    EXPECT_EQ (renderNote (*plugin, 512, 40, 60).peak, 0.0f) << "no preset loaded yet, so no sound";
    std::cout << "READY " << GetParam() << std::endl;

    float peak = 0.0f;
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (peak < 0.05f && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        peak = renderNote (*plugin, 512, 40, 60).peak;
    }
    std::cout << GetParam() << " peak after the click: " << peak << std::endl;
    EXPECT_GE (peak, 0.05f);

    // Then the script switches Loop on Hold on; with the host's transport at 120 bpm a held note
    // must retrigger the kick on the beats.
    Transport transport;
    plugin->setPlayHead (&transport);
    EXPECT_FALSE (kickRetriggersOnTheBeats (*plugin, transport)) << "Loop on Hold starts off";
    std::cout << "LOOP " << GetParam() << std::endl;

    bool retriggers = false;
    const auto loopDeadline = juce::Time::getMillisecondCounter() + 30000;
    while (!retriggers && juce::Time::getMillisecondCounter() < loopDeadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        retriggers = kickRetriggersOnTheBeats (*plugin, transport);
    }
    EXPECT_TRUE (retriggers);
    plugin->setPlayHead (nullptr);

    window.removeChildComponent (editor.get());
    editor = nullptr;
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));

class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Counting as an application makes JUCE set Xlib up for threads, as a host must: the
        // plug-ins' own copies of JUCE use the same display from their threads.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { juce = nullptr; }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
