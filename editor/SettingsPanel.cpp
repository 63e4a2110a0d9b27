/*
 * Sets up, fills and lays out the settings overlay, and follows the background jobs that can be
 * started from it. Values travel two ways: loadControls copies them from the processor, the
 * session and the stored window scale into the controls without notification, and each control's
 * callback writes a change straight back. Exports and the starter kit are handed to the session's
 * job list; a timer then polls that list, updating the shared status label and the job buttons
 * until nothing is held. Folder choosers and posted messages may come back after the panel is
 * gone, so they reach it through a SafePointer.
 */
#include "SettingsPanel.h"

#include "../library/KickExport.h"
#include "../files/LibraryFolder.h"
#include "../library/LibraryLink.h"
#include "../library/StarterKitWriter.h"
#include "../files/SettingsFiles.h"
#include "OverlayBox.h"
#include "Palette.h"

namespace
{
constexpr int boxMaxWidth = 460;
constexpr int boxMaxHeight = 620;
constexpr int boxInset = 16;

constexpr float titleFontHeight = 15.0f;
constexpr float labelFontHeight = 12.0f;
constexpr float statusFontHeight = 11.5f;

// Item ids start at 1 because a ComboBox uses id 0 for "nothing selected".
constexpr int fullSizeId = 1;
constexpr int reducedSizeId = 2;
constexpr int freeSizeId = 3; // the scale a resize left, shown as its percentage
constexpr float fullScale = 1.0f;
constexpr float reducedScale = 0.75f;

constexpr int textBoxHeight = 20;
constexpr int loopTextBoxWidth = 60;
constexpr int fadeTextBoxWidth = 56;
constexpr int midiTextBoxWidth = 40;

constexpr int closeWidth = 110, closeHeight = 26;
constexpr int starterKitWidth = 140;
constexpr int loopSliderMaxWidth = 160;
constexpr int channelColumnWidth = 200;
constexpr int noteSliderMaxWidth = 110;
constexpr int noteNameGap = 8;
constexpr int windowSizeMaxWidth = 100;
constexpr int exportTwoNotesMaxWidth = 140;
constexpr int exportButtonGap = 8;
constexpr int exportFullMaxWidth = 150;

constexpr const char* relinkTitle = "Choose Thudcraft library folder (subfolders are created automatically)";
constexpr const char* exportTwoNotesTitle = "Choose destination folder for the export (C3 + C4)...";
constexpr const char* exportFullTitle = "Choose destination folder for the full export (A2-A4)...";
constexpr int folderChooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

/** Removes a gap and then a row from the top of the area; both are capped by the space left. */
juce::Rectangle<int> nextRow (juce::Rectangle<int>& area, int gap, int height)
{
    // Both cuts stop at the space left: with 10 pixels remaining, a gap of 4 and a height of 26
    // give a row 6 high, and every later row is empty.
    area.removeFromTop (gap);
    return area.removeFromTop (height);
}
} // namespace

SettingsPanel::SettingsPanel (ThudcraftAudioProcessor& processorToEdit, KickSession& kickSession) :
    processor (processorToEdit), session (kickSession)
{
    // Ranges have to be in place before values are loaded: a juce::Slider clamps to its current
    // range, which is 0 to 10 by default, so a tempo of 120 would arrive as 10.
    setUpControls();
    loadControls();

    if (isJobRunning())
        startFollowingJobs(); // one started from a panel that has gone
}

SettingsPanel::~SettingsPanel() = default; // a running job goes on in the session

// Asks whether a job is held rather than whether it is still rendering, so an ended job counts
// until followJob has taken its result. Both kinds are checked because they share one status label
// and must not overlap.
bool SettingsPanel::isJobRunning() const noexcept
{
    const auto& jobs = session.getJobs();
    return jobs.isHeld (KickJobs::Kind::starterKit) || jobs.isHeld (KickJobs::Kind::kickExport);
}

void SettingsPanel::setUpLabel (juce::Label& label, const juce::String& id, const juce::String& text, float fontHeight)
{
    label.setComponentID (id);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight));
    addAndMakeVisible (label);
}

// Takes limits and step from the parameter's table row, so the control follows the table. A caller
// may narrow the range afterwards, as the loop tempo does.
void SettingsPanel::setUpIncDecSlider (juce::Slider& slider, const juce::String& id, int textBoxWidth, const KickParamInfo& info)
{
    slider.setComponentID (id);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, textBoxWidth, textBoxHeight);
    slider.setRange (info.minimum, info.maximum, info.step);
    addAndMakeVisible (slider);
}

// Builds the controls once and leaves their values to loadControls. The callbacks capture this,
// which holds because the controls are members and go with the panel.
void SettingsPanel::setUpControls()
{
    setUpLabel (titleLabel, "titleLabel", "Settings", titleFontHeight);
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));

    setUpLabel (libraryLabel, "libraryLabel", {}, labelFontHeight);
    libraryLabel.setJustificationType (juce::Justification::centredLeft);

    relinkButton.setComponentID ("relinkButton");
    relinkButton.onClick = [this] { chooseLibraryFolder(); };
    addAndMakeVisible (relinkButton);

    randomFoldersButton.setComponentID ("randomFoldersButton");
    randomFoldersButton.onClick = [this]
    {
        // Looked up at click time, so the owner can set the callback after the panel is built;
        // without one the click does nothing.
        if (onOpenRandomFolders)
            onOpenRandomFolders();
    };
    addAndMakeVisible (randomFoldersButton);

    setUpLabel (loopLabel, "loopLabel", "Loop BPM (only without DAW tempo):", labelFontHeight);
    const auto& tempo = getKickParamInfo (SessionParamId::loopBpm);
    setUpIncDecSlider (loopSlider, "loopSlider", loopTextBoxWidth, tempo);
    // The panel offers the usual tempos only; a kick from a host or a preset may hold any of the row's.
    loopSlider.setRange (KickParamTable::slowestOfferedLoopBpm, KickParamTable::fastestOfferedLoopBpm, tempo.step);
    loopSlider.onValueChange = [this] { processor.loopOnHold().loopBpm = (float) loopSlider.getValue(); };

    setUpLabel (fadeLabel, "fadeLabel", "Interrupt fade (Loop retrigger / Note-Off):", labelFontHeight);
    fadeSlider.setComponentID ("fadeSlider");
    fadeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    fadeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, fadeTextBoxWidth, textBoxHeight);
    const auto& fade = getKickParamInfo (SessionParamId::interruptFadeMs);
    fadeSlider.setTextValueSuffix (juce::String (" ") + fade.unit);
    fadeSlider.setRange (fade.minimum, fade.maximum, fade.step);
    fadeSlider.onValueChange = [this] { processor.interruptFade() = (float) fadeSlider.getValue(); };
    addAndMakeVisible (fadeSlider);

    setUpLabel (exportLabel, "exportLabel", "Export Kick:", labelFontHeight);
    exportTwoNotesButton.setComponentID ("exportTwoNotesButton");
    exportTwoNotesButton.onClick = [this] { startExport (true); };
    addAndMakeVisible (exportTwoNotesButton);
    exportFullButton.setComponentID ("exportFullButton");
    exportFullButton.onClick = [this] { startExport (false); };
    addAndMakeVisible (exportFullButton);
    setUpLabel (exportStatusLabel, "exportStatusLabel", {}, statusFontHeight);
    exportStatusLabel.setJustificationType (juce::Justification::centredLeft);
    // Keeps letters at full width instead of squeezing a long message; the 32 pixel row has room
    // for two lines at this font height.
    exportStatusLabel.setMinimumHorizontalScale (1.0f);

    setUpLabel (windowLabel, "windowLabel", "Window size:", labelFontHeight);
    windowSizeBox.setComponentID ("windowSizeBox");
    windowSizeBox.addItem ("100%", fullSizeId);
    windowSizeBox.addItem ("75%", reducedSizeId);
    windowSizeBox.onChange = [this] { windowSizeChanged(); };
    addAndMakeVisible (windowSizeBox);

    sidechainToggle.setComponentID ("sidechainToggle");
    sidechainToggle.setColour (juce::ToggleButton::textColourId, Palette::textDim);
    sidechainToggle.onClick = [this] { processor.sidechainTrigger().sidechainEnabled = sidechainToggle.getToggleState(); };
    addAndMakeVisible (sidechainToggle);

    setUpLabel (channelLabel, "channelLabel", "MIDI channel:", labelFontHeight);
    setUpIncDecSlider (channelSlider, "channelSlider", midiTextBoxWidth, getKickParamInfo (SessionParamId::sidechainChannel));
    channelSlider.onValueChange = [this] { processor.sidechainTrigger().sidechainChannel = (int) channelSlider.getValue(); };

    setUpLabel (noteLabel, "noteLabel", "MIDI-Note:", labelFontHeight);
    setUpIncDecSlider (noteSlider, "noteSlider", midiTextBoxWidth, getKickParamInfo (SessionParamId::sidechainNote));
    noteSlider.onValueChange = [this]
    {
        // The name label has no link to the slider, so it has to be refreshed with each change of
        // the note.
        processor.sidechainTrigger().sidechainNote = (int) noteSlider.getValue();
        refreshNoteName();
    };
    setUpLabel (noteNameLabel, "noteNameLabel", {}, labelFontHeight);

    starterKitButton.setComponentID ("starterKitButton");
    starterKitButton.setTooltip ("Adds synthesized samples for every layer and presets made from them to the library; "
                                 "files that exist are kept");
    starterKitButton.onClick = [this] { addStarterKit(); };
    addAndMakeVisible (starterKitButton);

    closeButton.setComponentID ("closeButton");
    // Hiding does not stop the timer: a running job is still followed, and its result is waiting
    // in the status label when the panel is shown again.
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
}

void SettingsPanel::open()
{
    // Loads before showing, since the values may have changed elsewhere while the panel was
    // hidden.
    loadControls();
    setVisible (true);
    toFront (false);
}

// Nothing here sends a notification, so merely opening the panel never writes a value back to the
// processor or stores a window scale.
void SettingsPanel::loadControls()
{
    refreshLibraryLabel();
    // During construction getWindowScale cannot be set yet, so the first load uses the stored
    // scale; later loads ask the window if the owner has supplied the function.
    showWindowScale (getWindowScale ? getWindowScale() : SettingsFiles::readUiScale());
    // A tempo outside the offered range is shown as the nearest limit. Since no notification goes
    // out, the processor keeps its own tempo until the user moves the slider.
    loopSlider.setValue (processor.loopOnHold().loopBpm.get(), juce::dontSendNotification);
    fadeSlider.setValue (processor.interruptFade().get(), juce::dontSendNotification);
    sidechainToggle.setToggleState (processor.sidechainTrigger().sidechainEnabled.get(), juce::dontSendNotification);
    channelSlider.setValue (processor.sidechainTrigger().sidechainChannel.get(), juce::dontSendNotification);
    noteSlider.setValue (processor.sidechainTrigger().sidechainNote.get(), juce::dontSendNotification);
    // The silent setValue above skips the slider's callback, so the note name must be refreshed by
    // hand, and after the slider has its new value.
    refreshNoteName();
}

void SettingsPanel::refreshLibraryLabel()
{
    const auto library = session.linkedLibrary();
    libraryLabel.setText (library == juce::File() ? juce::String ("No library linked.")
                                                  : "Current library: " + library.getFullPathName(),
                          juce::dontSendNotification);
}

juce::String SettingsPanel::noteName (int note)
{
    return getKickParamInfo (SessionParamId::sidechainNote).valueToText (note);
}

void SettingsPanel::refreshNoteName()
{
    noteNameLabel.setText (noteName ((int) noteSlider.getValue()), juce::dontSendNotification);
}

// Compares whole percentages, so small float differences do not matter: 0.752 becomes 75 and
// selects the "75%" entry, while 0.9 becomes 90 and needs the free entry.
void SettingsPanel::showWindowScale (float scale)
{
    const auto percent = juce::roundToInt (scale * 100.0f);
    const auto id = percent == juce::roundToInt (fullScale * 100.0f)      ? fullSizeId
                    : percent == juce::roundToInt (reducedScale * 100.0f) ? reducedSizeId
                                                                          : freeSizeId;
    const auto freeText = id == freeSizeId ? juce::String (percent) + "%" : juce::String();

    // A missing free entry reads as empty text, the same as freeText for a fixed size, so the list
    // is rebuilt only when that entry must appear, change or go. With "90%" in the box, 0.9 again
    // changes nothing, 0.8 replaces the entry and 1.0 removes it.
    if (windowSizeBox.getItemText (windowSizeBox.indexOfItemId (freeSizeId)) != freeText)
    {
        windowSizeBox.clear (juce::dontSendNotification);
        windowSizeBox.addItem ("100%", fullSizeId);
        windowSizeBox.addItem ("75%", reducedSizeId);

        if (id == freeSizeId)
            windowSizeBox.addItem (freeText, freeSizeId);
    }

    // Comes after any rebuild because clear() drops the selection. It stays silent, or
    // windowSizeChanged would run for a scale that is only being displayed.
    windowSizeBox.setSelectedId (id, juce::dontSendNotification);
}

void SettingsPanel::windowSizeChanged()
{
    const auto id = windowSizeBox.getSelectedId();
    if (id != fullSizeId && id != reducedSizeId)
        return; // the free size is what the window has already

    const auto scale = id == reducedSizeId ? reducedScale : fullScale;
    // Stored before the callback runs, so whoever handles onScaleChanged already finds the new
    // scale in the settings.
    SettingsFiles::writeUiScale (scale);
    showWindowScale (scale); // a free size left in the box goes

    if (onScaleChanged)
        onScaleChanged (scale);
}

void SettingsPanel::chooseLibraryFolder()
{
    // The chooser is a member because launchAsync returns at once and the object has to live until
    // the user has answered.
    relinkChooser = std::make_unique<juce::FileChooser> (relinkTitle, session.linkedLibrary(), "*", true);
    relinkChooser->launchAsync (folderChooserFlags,
                                [safeThis = juce::Component::SafePointer<SettingsPanel> (this)] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->relinkTo (chooser.getResult());
                                });
}

void SettingsPanel::relinkTo (const juce::File& folder)
{
    // The label is reread only when linking reports success; otherwise it goes on showing the
    // library that was linked before.
    if (LibraryLink::linkLibrary (session, folder))
        refreshLibraryLabel();
}

void SettingsPanel::addStarterKit()
{
    if (isJobRunning())
        return;

    // Read once, so the check, the job entry and the writer all work with the same folder.
    const auto library = session.linkedLibrary();
    if (library == juce::File())
    {
        showStatus ("Link a library first: the starter kit goes into it.", Palette::failure);
        return;
    }

    session.getJobs().start (KickJobs::Kind::starterKit, library, "Adding the starter kit",
                             StarterKitWriter::writeInto (library));
    startFollowingJobs();
}

void SettingsPanel::startFollowingJobs()
{
    // Must come before followJobs: if the job has already ended, that call takes its result and
    // enables the buttons again. In the reverse order they would stay disabled, because a result
    // is taken only once.
    setJobButtonsEnabled (false);
    // Shows the state at once instead of after the first timer interval.
    followJobs();
    startTimer (jobPollMs);
}

void SettingsPanel::timerCallback()
{
    // Follow first, then test: the tick that takes the last result also finds nothing held and
    // stops the timer.
    followJobs();

    if (!isJobRunning())
        stopTimer();
}

// Polls both kinds, since a panel made while a job runs does not know which one it is. The idle
// kind leaves the label and buttons alone.
void SettingsPanel::followJobs()
{
    followJob (KickJobs::Kind::starterKit);
    followJob (KickJobs::Kind::kickExport);
}

void SettingsPanel::followJob (KickJobs::Kind kind)
{
    auto& jobs = session.getJobs();

    if (jobs.isRunning (kind))
    {
        // A progress of 0.37 on the two-note export reads "Exporting C3 + C4... 37 %".
        showStatus (jobs.doingOf (kind) + "... " + juce::String (juce::roundToInt (jobs.progressOf (kind) * 100.0)) + " %",
                    Palette::textDim);
        return;
    }

    // Empty when this kind has nothing to report; the label then keeps what the other kind or an
    // earlier job wrote.
    if (const auto finished = jobs.takeFinished (kind))
    {
        showStatus (finished->result.message, finished->result.succeeded ? Palette::textDim : Palette::failure);
        setJobButtonsEnabled (true);
    }
}

// Sets the colour with every text, so the failure colour does not carry over to the next progress
// message.
void SettingsPanel::showStatus (const juce::String& text, juce::Colour colour)
{
    exportStatusLabel.setColour (juce::Label::textColourId, colour);
    exportStatusLabel.setText (text, juce::dontSendNotification);
}

void SettingsPanel::startExport (bool twoNotes)
{
    exportStatusLabel.setText ({}, juce::dontSendNotification);
    exportChooser = std::make_unique<juce::FileChooser> (twoNotes ? exportTwoNotesTitle : exportFullTitle,
                                                         juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                         juce::String(), true);
    // Locked before the chooser opens, so a second click cannot replace exportChooser while it is
    // in use. The starter kit button stays enabled, which is why the later steps check for a
    // running job again.
    setExportButtonsEnabled (false);
    exportChooser->launchAsync (
        folderChooserFlags,
        [safeThis = juce::Component::SafePointer<SettingsPanel> (this), twoNotes] (const juce::FileChooser& chooser)
        {
            if (safeThis != nullptr)
                safeThis->exportFolderChosen (chooser.getResult(), twoNotes);
        });
}

void SettingsPanel::exportFolderChosen (const juce::File& folder, bool twoNotes)
{
    if (folder == juce::File())
    {
        // A starter kit may have been started while the chooser was open. The buttons then stay
        // disabled here, and followJob enables them when that job ends.
        setExportButtonsEnabled (!isJobRunning());
        return;
    }

    // Posts the export as a separate message, so it starts after the chooser's callback has
    // returned. The panel can be destroyed in between, hence a second SafePointer.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<SettingsPanel> (this), folder, twoNotes]
        {
            if (safeThis != nullptr)
                safeThis->exportToFolder (folder, twoNotes);
        });
}

void SettingsPanel::exportToFolder (const juce::File& folder, bool twoNotes)
{
    // Returns without touching the buttons: the job already held enables them when its result is
    // taken.
    if (isJobRunning())
        return;

    // The job holds the processor, which outlives the session, and nothing of the panel.
    session.getJobs().start (
        KickJobs::Kind::kickExport, folder, twoNotes ? "Exporting C3 + C4" : "Exporting A2-A4",
        KickJobs::Launch ([&kick = processor, folder, twoNotes] { return KickExport::startExport (kick, folder, twoNotes); }));
    startFollowingJobs();
}

void SettingsPanel::setExportButtonsEnabled (bool enabled)
{
    exportTwoNotesButton.setEnabled (enabled);
    exportFullButton.setEnabled (enabled);
}

// For the time a job is held, when the starter kit must be locked too; an open export chooser
// locks only the export pair.
void SettingsPanel::setJobButtonsEnabled (bool enabled)
{
    setExportButtonsEnabled (enabled);
    starterKitButton.setEnabled (enabled);
}

// Worked out from the current size on each call, so paint and resized agree on where the box is.
juce::Rectangle<int> SettingsPanel::boxBounds() const
{
    return OverlayBox::centredBox (getLocalBounds(), boxMaxWidth, boxMaxHeight);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    OverlayBox::paintBackdrop (g, getLocalBounds(), boxBounds(), false);
}

void SettingsPanel::resized()
{
    const auto inner = boxBounds().reduced (boxInset);
    // The two bottom buttons are placed from the lower edge, apart from the rows that layOutRows
    // stacks from the top.
    closeButton.setBounds (inner.getRight() - closeWidth, inner.getBottom() - closeHeight, closeWidth, closeHeight);
    starterKitButton.setBounds (inner.getX(), inner.getBottom() - closeHeight, juce::jmin (starterKitWidth, inner.getWidth()),
                                closeHeight);
    layOutRows (inner);
}

// Works on its own copy of the area, and each nextRow eats into it, so the order of the statements
// is the order on screen. Gaps and rows add up to 508 pixels. A full box of 620 less two insets of
// 16 leaves 588, and the bottom buttons take 26, so 54 remain for new rows.
void SettingsPanel::layOutRows (juce::Rectangle<int> area)
{
    titleLabel.setBounds (nextRow (area, 0, 22));
    libraryLabel.setBounds (nextRow (area, 10, 32));
    relinkButton.setBounds (nextRow (area, 6, 26));
    randomFoldersButton.setBounds (nextRow (area, 10, 26));
    loopLabel.setBounds (nextRow (area, 16, 16));
    loopSlider.setBounds (nextRow (area, 4, 26).removeFromLeft (loopSliderMaxWidth));
    fadeLabel.setBounds (nextRow (area, 16, 16));
    fadeSlider.setBounds (nextRow (area, 4, 26));
    sidechainToggle.setBounds (nextRow (area, 16, 24));

    auto midiLabels = nextRow (area, 6, 16);
    channelLabel.setBounds (midiLabels.removeFromLeft (channelColumnWidth));
    noteLabel.setBounds (midiLabels);

    auto midiControls = nextRow (area, 4, 26);
    // Uses the same column width as the channel label above, which lines the note slider up with
    // its own label.
    channelSlider.setBounds (midiControls.removeFromLeft (channelColumnWidth));
    noteSlider.setBounds (midiControls.removeFromLeft (noteSliderMaxWidth));
    midiControls.removeFromLeft (noteNameGap);
    // Gets whatever is left: in a 428 pixel wide row, 428 - 200 - 110 - 8 = 110.
    noteNameLabel.setBounds (midiControls);

    windowLabel.setBounds (nextRow (area, 16, 16));
    windowSizeBox.setBounds (nextRow (area, 4, 24).removeFromLeft (windowSizeMaxWidth));
    exportLabel.setBounds (nextRow (area, 16, 16));

    auto exportButtons = nextRow (area, 4, 26);
    exportTwoNotesButton.setBounds (exportButtons.removeFromLeft (exportTwoNotesMaxWidth));
    exportButtons.removeFromLeft (exportButtonGap);
    exportFullButton.setBounds (exportButtons.removeFromLeft (exportFullMaxWidth));

    exportStatusLabel.setBounds (nextRow (area, 6, 32));
}
