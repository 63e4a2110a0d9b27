#include <gtest/gtest.h>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

#include "LibraryTestSupport.h"
#include "files/LibraryFolder.h"
#include "files/SettingsFiles.h"
#include "library/KickExport.h"
#include "library/KickSession.h"
#include "state/ProcessorState.h"

namespace
{
/** Counts how often one file is opened from the moment it is made (Linux inotify), so that a
    test sees whether anything read it, whatever reads it. */
class FileOpenCounter
{
public:
    explicit FileOpenCounter (const juce::File& file) : descriptor (inotify_init1 (IN_NONBLOCK))
    {
        // Closes are watched too: the kernel merges an event into an unread identical last one, and
        // an open after a close is never identical to it.
        watching = descriptor >= 0 && inotify_add_watch (descriptor, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE) >= 0;
    }

    ~FileOpenCounter()
    {
        if (descriptor >= 0)
            close (descriptor);
    }

    [[nodiscard]] bool isWatching() const noexcept { return watching; }

    /** The openings since the counter was made. */
    int opens()
    {
        alignas (inotify_event) char buffer[4096];

        for (ssize_t length; (length = read (descriptor, buffer, sizeof (buffer))) > 0;)
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                openCount += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;
            }

        return openCount;
    }

private:
    int descriptor;
    bool watching = false;
    int openCount = 0;
};

/** A private home whose settings file links a library, and a counter of the file's openings. */
struct LinkedHome
{
    LinkedHome()
    {
        LibraryFolder::createLibraryFolders (library);
        SettingsFiles::writeLibraryPath (library.getFullPathName());
        settingsReads = std::make_unique<FileOpenCounter> (SettingsFiles::getLibraryPathFile());
    }

    test::ScopedHome home;
    test::TempFolder folder;
    juce::File library = folder.file ("Library");
    std::unique_ptr<FileOpenCounter> settingsReads; // watches the file written, not a later one
};

/** The plug-in's processor, made as its entry point makes it, and the session its editor gets. */
struct PluginInstance
{
    PluginInstance()
    {
        processor->createEditor(); // the maker below makes no editor: it only takes the session
    }

    KickSession* session = nullptr;
    std::unique_ptr<ThudcraftAudioProcessor> processor = KickSession::createProcessor (
        [this] (ThudcraftAudioProcessor&, KickSession& made) -> juce::AudioProcessorEditor*
        {
            session = &made;
            return nullptr;
        });
};

juce::MemoryBlock stateBlockOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

TEST (KickSession, TheSessionsLibraryIsWhatTheSettingsFileSaysReadOnceAndNoProcessorReadsIt)
{
    LinkedHome linked;
    ASSERT_TRUE (linked.settingsReads->isWatching());

    ThudcraftAudioProcessor plain;
    EXPECT_EQ (linked.settingsReads->opens(), 0) << "a processor touches no file";

    PluginInstance instance;
    ASSERT_NE (instance.session, nullptr);
    EXPECT_EQ (instance.session->linkedLibrary(), linked.library);
    EXPECT_EQ (linked.settingsReads->opens(), 1) << "the plug-in's session reads the settings file when it is made";

    // A full export makes a clone per note; the state block is written and read back.
    const auto exported = linked.folder.file ("Export");
    ASSERT_TRUE (exported.createDirectory());
    ASSERT_EQ (KickExport::exportNotes (false).size(), 25);
    EXPECT_TRUE (KickExport::exportToFolder (*instance.processor, exported, false, 2).succeeded());
    juce::MemoryBlock block;
    instance.processor->getStateInformation (block);
    instance.processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (linked.settingsReads->opens(), 1) << "no clone, export or state call reads the settings file again";
}

TEST (KickSession, TheStateBlockRecordsThePresetPathAndLocksAsAlwaysAndAnOldBlockLoads)
{
    LinkedHome linked;
    const auto preset = linked.library.getChildFile ("Presets/Deep.tcpreset").getFullPathName();

    // A block as earlier versions wrote it: the preset path on the root, the locks in their element.
    const auto old = stateBlockOf ("<ThudcraftState version=\"1\" presetPath=\"" + preset
                                   + "\" volumeDb=\"-4.5\" loopOnHold=\"1\" loopBpm=\"128\" interruptFadeMs=\"80\""
                                     " sidechainEnabled=\"0\" sidechainChannel=\"1\" sidechainNote=\"36\">"
                                     "<LayerLocks layer0=\"1\" layer1=\"0\" layer2=\"1\" layer3=\"0\" layer4=\"1\"/>"
                                     "<ThudcraftPreset/></ThudcraftState>");
    PluginInstance instance;
    instance.processor->setStateInformation (old.getData(), (int) old.getSize());

    auto& session = *instance.session;
    EXPECT_EQ (session.getPresetPath(), preset);
    EXPECT_EQ (session.getPresetName(), "Deep");
    EXPECT_EQ (session.getLocks(), (std::array<bool, Layer::numLayers>{ true, false, true, false, true }));
    EXPECT_FLOAT_EQ (instance.processor->masterParams().volumeDb.get(), -4.5f);
    EXPECT_TRUE (instance.processor->loopOnHold().loopOnHold.get());

    // Written again, under the same names.
    session.setLocked (4, false);
    session.setLocked (1, true);
    juce::MemoryBlock block;
    instance.processor->getStateInformation (block);
    const auto written = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("presetPath"), preset);
    const auto* locks = written->getChildByName ("LayerLocks");
    ASSERT_NE (locks, nullptr);
    const char* const expectedLocks[] = { "1", "1", "1", "0", "0" };
    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_EQ (locks->getStringAttribute ("layer" + juce::String (i)), expectedLocks[i]) << "layer " << i;

    // A second instance takes them back; a block without them clears them, as before.
    PluginInstance reopened;
    reopened.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (reopened.session->getPresetPath(), preset);
    EXPECT_EQ (reopened.session->getLocks(), session.getLocks());

    const auto bare = stateBlockOf ("<ThudcraftState version=\"1\"><ThudcraftPreset/></ThudcraftState>");
    reopened.processor->setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_EQ (reopened.session->getPresetPath(), juce::String());
    EXPECT_EQ (reopened.session->getPresetName(), "No Preset");
    EXPECT_EQ (reopened.session->getLocks(), (std::array<bool, Layer::numLayers>{}));
}

TEST (KickSession, SamplesInTheBlockAreStoredRelativeToTheSessionsLibrary)
{
    LinkedHome linked;
    const auto sample = test::writeSample (LibraryFolder::getLayerFolder (linked.library, 1).getChildFile ("kick.wav"));
    PluginInstance instance;
    ASSERT_TRUE (instance.processor->layer (1).loadSample (sample, instance.processor->getFormatManager()));

    juce::MemoryBlock block;
    instance.processor->getStateInformation (block);
    const auto text = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
    EXPECT_TRUE (text.contains ("%LibraryPath%")) << text;
    EXPECT_FALSE (text.contains (linked.library.getFullPathName())) << text;

    // Linked elsewhere, the same block finds no sample: the library is the session's alone.
    PluginInstance elsewhere;
    elsewhere.session->setLibraryPath (linked.folder.file ("Other").getFullPathName());
    elsewhere.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (elsewhere.processor->layer (1).getSample().isEmpty());

    PluginInstance same;
    same.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (same.processor->layer (1).getFile(), sample.getFullPathName());
}

TEST (KickSession, TheUndoHistoryOutlivesTheEditorAndRecordsTheLocks)
{
    ThudcraftAudioProcessor processor;
    KickSession session (processor);
    auto& history = session.getHistory();

    processor.layer (0).params.gainDb = -6.0f;
    session.setLocked (3, true);
    ASSERT_TRUE (history.record());

    ASSERT_TRUE (history.undo());
    EXPECT_FLOAT_EQ (processor.layer (0).params.gainDb.get(), 0.0f);
    EXPECT_FALSE (session.isLocked (3));

    ASSERT_TRUE (history.redo());
    EXPECT_FLOAT_EQ (processor.layer (0).params.gainDb.get(), -6.0f);
    EXPECT_TRUE (session.isLocked (3));
}
} // namespace
