#pragma once

#include <array>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"
#include "../state/PresetFiles.h"

class LayerRow;
class MasterFxRow;
class MasterMeterView;
class PresetBrowserPanel;
class RandomFoldersPanel;
class SampleBrowserPanel;
class SettingsPanel;
class KickDragHandle;
class TunerDisplay;
class UndoButtons;

/** Everything inside the plug-in window, laid out once at the design size; the editor scales it
    as a whole. The top bar holds the logo, the "Play" audition button, the effect switches, the
    preset selector, Loop on Hold, RANDOM, Settings, the meter and the output volume; below lie
    the optional master row and the five layer rows. Audio files dropped on a layer row load into
    that layer, a preset file dropped anywhere loads the preset. */
class ThudcraftEditorContent final : public juce::Component, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 1136;
    static constexpr int masterRowHeight = 270;
    static constexpr int masterRowGap = 6;
    static constexpr int rowHeight = 210;
    static constexpr int randomFlashMs = 180;
    static constexpr int volumePollMs = 66;
    static constexpr int playNote = 60;
    static constexpr int playVelocity = 127;

    ThudcraftEditorContent (ThudcraftAudioProcessor& processor, KickSession& session);
    ~ThudcraftEditorContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    /** A drag of one preset file, or of audio files JUCE's formats read. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Loads the first file dropped: a preset wherever it lands, an audio file into the layer
        row under the point (with the row's own checks and messages); elsewhere nothing. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void parentHierarchyChanged() override;

    /** Reads a preset into the processor and shows its name; a missing file or a folder is ignored. */
    void loadPreset (const juce::File& file);

    /** What the first-run chooser's answer does: links the chosen folder and, while no layer
        holds a sample, loads the library's first preset so that "Play" sounds at once. An empty
        folder is first filled with the starter kit on a thread of its own while the window shows
        how far it has got, and then what could not be written, if anything, until clicked. An
        empty File (the chooser closed) does nothing. */
    void finishFirstRunChoice (const juce::File& chosen);

    /** A click on a starter kit's failure report closes it. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Loads the previous (-1) or next (+1) preset of the current preset's folder. */
    void stepPreset (int direction);

    /** Forgets the current preset and shows "No Preset". */
    void showNoPreset();

    /** The design height for the current master-row state. */
    [[nodiscard]] int designHeightNow() const noexcept
    {
        return masterFxShown ? designHeight + masterRowHeight + masterRowGap : designHeight;
    }

    [[nodiscard]] bool isMasterFxShown() const noexcept { return masterFxShown; }
    [[nodiscard]] bool isLayerFxShown() const noexcept { return layerFxShown; }

    /** Where layer row i lies (reduced by 3 at top and bottom), in design units. */
    [[nodiscard]] juce::Rectangle<int> getLayerRowBounds (int index) const noexcept { return layerRowBounds[(size_t) index]; }

    std::function<void()> onLayoutChanged;
    std::function<void (float)> onScaleChanged;

    /** What "Audio settings..." opens: set by the standalone program, which owns the audio
        device. A plug-in leaves it empty (its host owns the audio) and never shows the notice. */
    static inline std::function<void()> openAudioSettings;

    /** Without audio for this long the top bar says so. */
    static constexpr double noAudioNoticeMs = 500.0;

    juce::ImageComponent logo;
    juce::TextButton playButton{ "Play" };
    juce::TextButton fxButton{ "FX" };
    juce::TextButton masterFxButton{ "Master FX" };
    juce::DrawableButton randomButton{ "RANDOM", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton prevPresetButton{ "<" };
    juce::TextButton presetNameButton{ PresetFiles::noPresetName };
    juce::TextButton nextPresetButton{ ">" };
    juce::DrawableButton settingsButton{ "Settings", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton loopButton{ "Loop on Hold", juce::DrawableButton::ImageOnButtonBackground };
    juce::Slider volumeSlider;
    juce::Label noAudioLabel{ {}, "No audio device open" };
    juce::Label kitProgressLabel;
    juce::TextButton audioSettingsButton{ "Audio settings..." };

    [[nodiscard]] MasterMeterView& getMeter() noexcept { return *meter; }
    [[nodiscard]] MasterFxRow& getMasterRow() noexcept { return *masterRow; }
    [[nodiscard]] const PresetFiles& getPresets() const noexcept { return presets; }
    [[nodiscard]] LayerRow& getLayerRow (int index) noexcept { return *layerRows[(size_t) index]; }
    [[nodiscard]] PresetBrowserPanel& getPresetBrowser() noexcept { return *presetBrowser; }
    [[nodiscard]] SampleBrowserPanel& getSampleBrowser() noexcept { return *sampleBrowser; }
    [[nodiscard]] SettingsPanel& getSettingsPanel() noexcept { return *settingsPanel; }
    [[nodiscard]] RandomFoldersPanel& getRandomFoldersPanel() noexcept { return *randomFoldersPanel; }
    [[nodiscard]] UndoButtons& getUndoButtons() noexcept { return *undoButtons; }
    [[nodiscard]] TunerDisplay& getTuner() noexcept { return *tuner; }
    [[nodiscard]] KickDragHandle& getDragHandle() noexcept { return *dragHandle; }

    /** Runs the volume follow once. */
    void followVolume();

    /** Shows the no-audio notice while no block has been rendered for noAudioNoticeMs (in the
        standalone program only) and hides it as soon as one is; the tuner and the drag handle
        have its place otherwise. */
    void followAudio();

    /** What the timer runs: shows the whole kick again when it was replaced from outside the
        editor (a restored host state, an undo), else follows the output volume and the layers'
        host parameters (automation, MIDI controllers); then lets the undo history and the tuner
        follow. */
    void followProcessor();

private:
    void timerCallback() override { followProcessor(); }
    void showKick();

    void setUpTopBar();
    void setUpPlayButton();
    void setUpVolume();
    void setUpNoAudioNotice();
    void followKitWriter();
    void linkAndLoadFirstPreset (const juce::File& folder);
    void setUpLayerRows();
    void setUpPanels();
    void setUpSampleBrowser();
    void loadSampleFromBrowser (int layer, const juce::File& file);
    [[nodiscard]] LayerRow* findRow (int layer) noexcept;
    void setUpDrawableButton (juce::DrawableButton& button, const void* png, int pngSize, const juce::String& tooltip);
    void askForLibraryIfMissing();
    void rollRandomSamples();
    void showMasterFx (bool shown);
    void showLayerFx (bool shown);
    void playFromScreen (bool down);
    void refreshAfterPresetChange();
    void layOutTopBar (juce::Rectangle<int> bar);

    ThudcraftAudioProcessor& processor;
    KickSession& session;
    PresetFiles presets{ processor, session.statePart() };
    std::unique_ptr<MasterMeterView> meter;
    std::unique_ptr<MasterFxRow> masterRow;
    bool layerFxShown = false;
    bool masterFxShown = false;
    bool spaceHeld = false;
    bool libraryQuestionAsked = false;
    bool playSounding = false;
    std::uint32_t shownKickReplacedCount = 0;
    std::uint32_t lastBlocksProcessed = 0;
    double lastAudioMs = juce::Time::getMillisecondCounterHiRes();
    juce::Rectangle<int> masterFxBox;
    std::array<juce::Rectangle<int>, Layer::numLayers> layerRowBounds;
    std::array<std::unique_ptr<LayerRow>, Layer::numLayers> layerRows;
    std::unique_ptr<PresetBrowserPanel> presetBrowser;
    std::unique_ptr<SampleBrowserPanel> sampleBrowser;
    std::unique_ptr<SettingsPanel> settingsPanel;
    std::unique_ptr<RandomFoldersPanel> randomFoldersPanel;
    std::unique_ptr<UndoButtons> undoButtons;
    std::unique_ptr<TunerDisplay> tuner;
    std::unique_ptr<KickDragHandle> dragHandle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThudcraftEditorContent)
};
