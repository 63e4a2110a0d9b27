#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"

/** The settings overlay: the library link, the entry to the RANDOM folder choice, the loop tempo
    used without a host tempo, the interrupt fade, the two kick exports, the window size and the
    sidechain trigger sent as MIDI.

    Every control takes effect the moment it changes; "Close" only hides the panel. Created hidden
    over the editor content's whole area, with its box centred. The starter kit and the exports
    run as background jobs of the session, one at a time: the status label shows their progress,
    then their result (a failure in orange-red). A job outlives the panel that started it: a panel
    made while it runs follows it, one made after it ended shows its result once.
*/
class SettingsPanel final : public juce::Component, private juce::Timer
{
public:
    SettingsPanel (ThudcraftAudioProcessor& processor, KickSession& session);
    ~SettingsPanel() override;

    /** Loads every control from where its value lives, then shows the panel in front. */
    void open();

    /** Asks for a destination folder (asynchronous native chooser) and exports the kick there:
        C3 and C4 when twoNotes, otherwise every note from A2 to A4. Both export buttons stay
        disabled until the export is over or the chooser is cancelled. */
    void startExport (bool twoNotes);

    /** Starts the export job once a folder was chosen: the notes render in the background, the
        status label follows the job, and when it ends shows the result and enables the buttons
        again. */
    void exportToFolder (const juce::File& folder, bool twoNotes);

    /** Links a folder chosen for the relink as the library and shows it; the empty path (a
        cancelled chooser) changes nothing. */
    void relinkTo (const juce::File& folder);

    /** Starts adding the starter kit to the linked library in the background, keeping every
        file that exists; the status label follows it and then shows what it did. */
    void addStarterKit();

    /** Whether a starter kit or an export is running, or its result is still to be shown. */
    [[nodiscard]] bool isJobRunning() const noexcept;

    /** The note name beside the note slider: pitch class with sharps, then the octave
        (note / 12 - 2), so 60 is "C3" and 0 is "C-2". */
    [[nodiscard]] static juce::String noteName (int note);

    /** Shows a window scale in the window size box: "100%" or "75%" when it rounds to one of
        them, otherwise a third entry with its own percentage (a size the window was resized
        to), which stays until the next scale is shown. Sends nothing. */
    void showWindowScale (float scale);

    /** Called with the new window scale (1.0 or 0.75) after it was stored. */
    std::function<void (float)> onScaleChanged;

    /** Where opening the panel reads the window's current scale; without it, the stored scale. */
    std::function<float()> getWindowScale;

    /** Called by the "Random button: folders per layer..." button. */
    std::function<void()> onOpenRandomFolders;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    static constexpr int jobPollMs = 50;

    void timerCallback() override;
    /** Shows a running job's progress; once it has ended, its result, and enables the buttons again. */
    void followJob (KickJobs::Kind kind);
    void followJobs();
    void startFollowingJobs();
    void setJobButtonsEnabled (bool enabled);
    void showStatus (const juce::String& text, juce::Colour colour);
    void setUpLabel (juce::Label& label, const juce::String& id, const juce::String& text, float fontHeight);
    void setUpIncDecSlider (juce::Slider& slider, const juce::String& id, int textBoxWidth, const KickParamInfo& info);
    void setUpControls();
    void loadControls();
    void refreshLibraryLabel();
    void refreshNoteName();
    void chooseLibraryFolder();
    void exportFolderChosen (const juce::File& folder, bool twoNotes);
    void setExportButtonsEnabled (bool enabled);
    void windowSizeChanged();
    [[nodiscard]] juce::Rectangle<int> boxBounds() const;
    void layOutRows (juce::Rectangle<int> area);

    ThudcraftAudioProcessor& processor;
    KickSession& session;

    juce::Label titleLabel, libraryLabel;
    juce::TextButton relinkButton{ "Relink Thudcraft library..." };
    juce::TextButton randomFoldersButton{ "Random button: folders per layer..." };
    juce::Label loopLabel;
    juce::Slider loopSlider;
    juce::Label fadeLabel;
    juce::Slider fadeSlider;
    juce::Label exportLabel;
    juce::TextButton exportTwoNotesButton{ "C3 + C4..." };
    juce::TextButton exportFullButton{ "Full (A2-A4)..." };
    juce::Label exportStatusLabel;
    juce::Label windowLabel;
    juce::ComboBox windowSizeBox;
    juce::ToggleButton sidechainToggle{ "Sidechain-Trigger (MIDI-Out)" };
    juce::Label channelLabel;
    juce::Slider channelSlider;
    juce::Label noteLabel;
    juce::Slider noteSlider;
    juce::Label noteNameLabel;
    juce::TextButton starterKitButton{ "Add starter kit" };
    juce::TextButton closeButton{ "Close" };

    std::unique_ptr<juce::FileChooser> relinkChooser;
    std::unique_ptr<juce::FileChooser> exportChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
