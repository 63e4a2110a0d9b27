/*
 * Runs the audio processor as a desktop program: start-up opens one window that holds the
 * processor, and both shutdown and a quit request store its state before the window goes. The
 * settings belong to appProperties and are only lent to the window, so the window must be
 * destroyed first and the file written last. A static hook on the editor content leads back to the
 * audio settings dialog; it is set before the window is built and cleared after it is gone.
 */
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "../editor/ThudcraftEditorContent.h"

namespace
{
constexpr int quitRetryMs = 100;

/** The desktop program: JUCE's standalone window around the processor, with every MIDI input
    enabled as soon as it appears. */
class ThudcraftStandaloneApp final : public juce::JUCEApplication
{
public:
    ThudcraftStandaloneApp() : applicationName ("Thudcraft")
    {
        juce::PropertiesFile::Options options;
        options.applicationName = applicationName;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = {};
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // An editor created along with the window already finds the hook in place. The holder is
        // looked up on each call because it lives only as long as the window.
        ThudcraftEditorContent::openAudioSettings = []
        {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        };

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            applicationName, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), true);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // Every way out (the close button, a quit request, Ctrl+C in a terminal) keeps the kick
        // for the next start.
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        mainWindow = nullptr;
        ThudcraftEditorContent::openAudioSettings = nullptr;
        appProperties.saveIfNeeded();
    }

    void anotherInstanceStarted (const juce::String&) override {}

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Cancelled dialogs close only once the message loop runs again, so the request is
            // repeated after 100 ms: the first pass cancels and returns, a later one finds no
            // dialog left and reaches quit(). The app is looked up afresh because it may be gone
            // by then.
            juce::Timer::callAfterDelay (quitRetryMs,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
            return;
        }

        quit();
    }

    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    juce::String applicationName;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (ThudcraftStandaloneApp)
