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

TEST_P (HostedPlugin, KeepsNoStateSoAProjectRestoresNothing)
{
    auto plugin = loadPlugin (GetParam(), 44100.0, 512);
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    if (juce::String (GetParam()) == "VST3")
        EXPECT_EQ (ownBlockSizeInVst3State (state), 0);
    else // a Turtle preset whose state string is JUCE's base64 text for an empty block
        EXPECT_TRUE (state.toString().contains (":StateString> \"0.\"")) << state.toString();

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    EXPECT_TRUE (again == state);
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
