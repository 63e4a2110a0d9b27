/*
 * Builds the surface inside the plug-in window and keeps it in step with the processor and
 * session, which can change without it. Clicks, keys and file drops act on the processor, the
 * preset files or the session's jobs, and the controls concerned are then refreshed. Changes made
 * elsewhere are found by polling: followProcessor compares a count of replaced kicks with the last
 * one shown, then redraws the whole kick or follows single values. A start without a library has
 * its own path: folder question, writing job held by the session, then linking. Delayed callbacks
 * hold a SafePointer, as the window may close first.
 */
#include "ThudcraftEditorContent.h"

#include <algorithm>
#include <utility>

#include <BinaryData.h>

#include "../engine/KickParamInfo.h"
#include "../library/LibraryLink.h"
#include "../library/RandomSamples.h"
#include "../library/StarterKit.h"
#include "../library/StarterKitWriter.h"
#include "HostParameterLink.h"
#include "KickDragHandle.h"
#include "KnobValues.h"
#include "LayerRow.h"
#include "LibraryFolderChooser.h"
#include "MasterFxRow.h"
#include "MasterMeterView.h"
#include "Palette.h"
#include "PresetBrowserPanel.h"
#include "RandomFoldersPanel.h"
#include "SampleBrowserPanel.h"
#include "SettingsPanel.h"
#include "TunerDisplay.h"
#include "UndoButtons.h"

namespace
{
// Feeds the tooltip text alone: changing it does not change which MIDI controller moves the
// volume.
constexpr int volumeController = 7;
// In decibels. The knob holds a double and the parameter a float, so an exact comparison could
// keep resetting the knob over rounding: a difference of 0.0004 is ignored, one of 0.1 moves it.
constexpr float volumeFollowTolerance = 0.0005f;
const juce::Colour randomOnColour{ 0xff10b981 };
const juce::Colour loopOnColour{ 0xff1c7ed6 };
} // namespace

ThudcraftEditorContent::ThudcraftEditorContent (ThudcraftAudioProcessor& owner, KickSession& kickSession) :
    processor (owner),
    session (kickSession),
    undoButtons (std::make_unique<UndoButtons> (kickSession.getHistory())),
    tuner (std::make_unique<TunerDisplay> (owner)),
    dragHandle (std::make_unique<KickDragHandle> (owner, kickSession))
{
    addAndMakeVisible (*dragHandle);
    addAndMakeVisible (*undoButtons);
    addAndMakeVisible (*tuner);
    setUpTopBar();
    setUpVolume();
    setUpNoAudioNotice();
    // Timer callbacks come from the message loop, so none can arrive before this constructor
    // returns, by which time the rows and panels that polling uses exist.
    startTimer (volumePollMs);

    meter = std::make_unique<MasterMeterView> (processor);
    addAndMakeVisible (*meter);
    masterRow = std::make_unique<MasterFxRow> (processor);
    addChildComponent (*masterRow);
    // Has to come before setUpPanels, which hooks the sample browser into the finished rows, and
    // before showKick, which refreshes them together with the master row.
    setUpLayerRows();
    setUpPanels();
    showKick();

    setWantsKeyboardFocus (true);
}

void ThudcraftEditorContent::parentHierarchyChanged()
{
    // The library chooser is a window of its own, so it waits until this editor is on screen: a
    // host may build an editor without a display, only to measure it.
    if (libraryQuestionAsked || getPeer() == nullptr)
        return;

    // Set before the question is posted, so that a further hierarchy change in the meantime does
    // not post it twice.
    libraryQuestionAsked = true;
    juce::Component::SafePointer<ThudcraftEditorContent> safeThis (this);
    // Posted rather than called, so that the chooser opens after the hierarchy change has been
    // dealt with. The window may be gone by then, in which case the safe pointer is null and
    // nothing is asked.
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->askForLibraryIfMissing();
        });

    // Once per start of the program, not per window: the library may be large.
    static bool leftoversRemoved = false;

    // exchange returns the old value while setting the new one: false for the first window, which
    // does the cleaning, and true for later ones, which skip it.
    if (!std::exchange (leftoversRemoved, true))
        LibraryLink::removeLeftovers (session.linkedLibrary());
}

ThudcraftEditorContent::~ThudcraftEditorContent()
{
    // A note still held on screen would otherwise sound until the next key.
    if (playSounding)
        processor.screenNotes.push (playNote, 0);
}

void ThudcraftEditorContent::setUpTopBar()
{
    logo.setImage (juce::ImageCache::getFromMemory (BinaryData::Thudcraft_LogoText_png, BinaryData::Thudcraft_LogoText_pngSize),
                   juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize);
    addAndMakeVisible (logo);

    for (auto* button : { &fxButton, &masterFxButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, Palette::accent);
        button->setColour (juce::TextButton::textColourOnId, Palette::textOn (Palette::accent));
        addAndMakeVisible (*button);
    }
    // A toggling button changes its state before onClick runs, so the state read here is already
    // the new one.
    fxButton.onClick = [this] { showLayerFx (fxButton.getToggleState()); };
    masterFxButton.onClick = [this] { showMasterFx (masterFxButton.getToggleState()); };

    setUpDrawableButton (randomButton, BinaryData::Icon_Dice_png, BinaryData::Icon_Dice_pngSize,
                         "Loads a random sample per layer from its library subfolder");
    // This button does not toggle on a click. Its "on" colour is the short flash that
    // rollRandomSamples switches on and off itself.
    randomButton.setColour (juce::DrawableButton::backgroundOnColourId, randomOnColour);
    randomButton.onClick = [this] { rollRandomSamples(); };

    prevPresetButton.setTooltip ("Load previous preset in the presets folder");
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.setTooltip ("Load next preset in the presets folder");
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    for (auto* button : { &prevPresetButton, &presetNameButton, &nextPresetButton })
        addAndMakeVisible (*button);

    setUpDrawableButton (settingsButton, BinaryData::Icon_Settings_png, BinaryData::Icon_Settings_pngSize, "Settings");

    setUpDrawableButton (loopButton, BinaryData::Icon_Loop_png, BinaryData::Icon_Loop_pngSize,
                         "Loop on Hold: while a note or Play is held, the kick repeats on every beat, at the host's tempo "
                         "(standalone: the loop tempo in Settings)");
    loopButton.setClickingTogglesState (true);
    loopButton.setColour (juce::DrawableButton::backgroundOnColourId, loopOnColour);
    // Set without notification, as this copies the processor's setting to the button; onClick
    // carries it the other way.
    loopButton.setToggleState (processor.loopOnHold().loopOnHold, juce::dontSendNotification);
    loopButton.onClick = [this] { processor.loopOnHold().loopOnHold = loopButton.getToggleState(); };

    // Needed before the loop below, which reaches just the children added so far. Were the play
    // button added later, a click on it could take the keyboard focus and the space bar would no
    // longer reach keyPressed.
    setUpPlayButton();

    // The space bar plays the kick: no button of the bar takes the keyboard focus from the content.
    for (auto* child : getChildren())
        child->setWantsKeyboardFocus (false);
}

void ThudcraftEditorContent::setUpLayerRows()
{
    for (int i = 0; i < Layer::numLayers; ++i)
    {
        layerRows[(size_t) i] = std::make_unique<LayerRow> (processor, session, i);
        addAndMakeVisible (*layerRows[(size_t) i]);
    }
}

void ThudcraftEditorContent::setUpPanels()
{
    presetBrowser = std::make_unique<PresetBrowserPanel> (processor, session);
    // The browser closes whether or not the file could be loaded; after a refused file the rows
    // and the preset name stay as they were.
    presetBrowser->onLoadPreset = [this] (const juce::File& file)
    {
        loadPreset (file);
        presetBrowser->setVisible (false);
    };
    presetNameButton.onClick = [this] { presetBrowser->open(); };

    setUpSampleBrowser();

    settingsPanel = std::make_unique<SettingsPanel> (processor, session);
    // The editor sets onScaleChanged after this object is built, so it is looked up when the panel
    // reports a scale. Copying it here would copy an empty function.
    settingsPanel->onScaleChanged = [this] (float scale)
    {
        if (onScaleChanged)
            onScaleChanged (scale);
    };
    settingsButton.onClick = [this] { settingsPanel->open(); };

    randomFoldersPanel = std::make_unique<RandomFoldersPanel> (processor, session);
    settingsPanel->onOpenRandomFolders = [this] { randomFoldersPanel->open(); };

    // A provisional place; resized sets it again from the real size.
    kitProgressLabel.setBounds (getLocalBounds().withSizeKeepingCentre (760, 60));
    kitProgressLabel.toFront (false);

    // Hidden until opened. Children added later lie above earlier ones, so the random folders
    // panel starts out above the settings panel that opens it.
    for (auto* panel : std::initializer_list<juce::Component*>{ presetBrowser.get(), sampleBrowser.get(), settingsPanel.get(),
                                                                randomFoldersPanel.get() })
        addChildComponent (panel);
}

void ThudcraftEditorContent::setUpSampleBrowser()
{
    sampleBrowser = std::make_unique<SampleBrowserPanel> (processor, session);
    sampleBrowser->onLoad = [this] (int layer, const juce::File& file) { loadSampleFromBrowser (layer, file); };
    sampleBrowser->onChooseOther = [this] (int layer)
    {
        if (auto* row = findRow (layer))
            row->chooseSampleFile();
    };
    // Clearing goes straight to the processor's layer, so the row has to be told to show the empty
    // layer.
    sampleBrowser->onClear = [this] (int layer)
    {
        if (auto* row = findRow (layer))
        {
            processor.layer (layer).clearSample();
            row->refresh();
        }
    };

    for (int i = 0; i < Layer::numLayers; ++i)
        layerRows[(size_t) i]->onBrowseSamples = [this] (int layer)
        { sampleBrowser->openForLayer (layer, Layer::nameForIndex (layer)); };
}

void ThudcraftEditorContent::loadSampleFromBrowser (int layer, const juce::File& file)
{
    auto* row = findRow (layer);

    // A failed load leaves the layer, its row and the preset name as they were.
    if (row == nullptr || !processor.layer (layer).loadSample (file, processor.getFormatManager()))
        return;

    row->refresh();
    showNoPreset();
}

// Gives null for an index outside 0 to numLayers - 1, such as -1, so callers check the row before
// they use the layer of the same index.
LayerRow* ThudcraftEditorContent::findRow (int layer) noexcept
{
    return juce::isPositiveAndBelow (layer, Layer::numLayers) ? layerRows[(size_t) layer].get() : nullptr;
}

void ThudcraftEditorContent::setUpPlayButton()
{
    playButton.setTooltip ("Plays the kick at C3 while held (or hold the space bar)");
    playButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    playButton.setColour (juce::TextButton::textColourOnId, Palette::textOn (Palette::accent));
    // Buttons report hovering as well as presses here. playFromScreen drops reports that do not
    // change whether the note sounds.
    playButton.onStateChange = [this] { playFromScreen (playButton.isDown()); };
    addAndMakeVisible (playButton);
}

void ThudcraftEditorContent::setUpDrawableButton (juce::DrawableButton& button, const void* png, int pngSize,
                                                  const juce::String& tooltip)
{
    const auto icon = juce::Drawable::createFromImageData (png, (size_t) pngSize);
    // The button makes its own copy of the drawable, so the icon may be destroyed when this
    // function returns.
    button.setImages (icon.get());
    button.setTooltip (tooltip);
    addAndMakeVisible (button);
}

void ThudcraftEditorContent::setUpNoAudioNotice()
{
    noAudioLabel.setComponentID ("noAudioLabel");
    noAudioLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    noAudioLabel.setColour (juce::Label::textColourId, Palette::failure);
    noAudioLabel.setJustificationType (juce::Justification::centredLeft);
    noAudioLabel.setBorderSize ({});
    addChildComponent (noAudioLabel);

    kitProgressLabel.setComponentID ("kitProgressLabel");
    kitProgressLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    kitProgressLabel.setJustificationType (juce::Justification::centred);
    kitProgressLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.85f));
    kitProgressLabel.setColour (juce::Label::textColourId, Palette::accent);
    // A label has no click callback of its own, so its mouse events are sent to mouseDown here.
    // That is how a failure message gets closed.
    kitProgressLabel.addMouseListener (this, false);
    addChildComponent (kitProgressLabel);

    audioSettingsButton.setComponentID ("audioSettingsButton");
    audioSettingsButton.setTooltip ("Choose an audio output device: the kick cannot sound until one is open");
    // Captures nothing, because openAudioSettings is shared by all windows rather than held by
    // one. It may be empty, and then followAudio never shows this button.
    audioSettingsButton.onClick = []
    {
        if (openAudioSettings)
            openAudioSettings();
    };
    addChildComponent (audioSettingsButton);
}

// Judges the audio by whether the count of processed blocks moves. A changed count restarts the
// wait; once it has stood still for longer than noAudioNoticeMs the notice appears, and the next
// new block takes it away. Without openAudioSettings there is no notice, however long the silence.
void ThudcraftEditorContent::followAudio()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (const auto blocks = processor.getBlocksProcessed(); blocks != lastBlocksProcessed)
    {
        lastBlocksProcessed = blocks;
        lastAudioMs = now;
    }

    const auto shown = openAudioSettings != nullptr && now - lastAudioMs > noAudioNoticeMs;

    if (shown != noAudioLabel.isVisible())
    {
        noAudioLabel.setVisible (shown);
        audioSettingsButton.setVisible (shown);
        // The tuner and the drag handle share their place in the bar with the notice, so one pair
        // hides while the other shows.
        tuner->setVisible (!shown);
        dragHandle->setVisible (!shown);
    }
}

void ThudcraftEditorContent::setUpVolume()
{
    volumeSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 13);
    volumeSlider.setColour (juce::Slider::rotarySliderFillColourId, Palette::accent);
    volumeSlider.setColour (juce::Slider::textBoxTextColourId, Palette::textDim);
    volumeSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    const auto& volume = getKickParamInfo (MasterParamId::volumeDb);
    KnobValues::setUp (volumeSlider, volume);
    // A slider clamps values to its range, so the range has to be in place before the parameter's
    // current value is set.
    volumeSlider.setRange (volume.minimum, volume.maximum, volume.step);
    volumeSlider.setValue (processor.masterParams().volumeDb.get(), juce::dontSendNotification);
    volumeSlider.setDoubleClickReturnValue (true, volume.defaultValue);
    volumeSlider.setTooltip ("Output Volume (dB, MIDI CC " + juce::String (volumeController) + ")");
    HostParameterLink::linkKnob (volumeSlider, *processor.getHostParameters().find (MasterParamId::volumeDb));
    addAndMakeVisible (volumeSlider);
}

void ThudcraftEditorContent::askForLibraryIfMissing()
{
    // A kit still being written into the chosen folder, from a window that has gone, is followed instead.
    if (session.linkedLibrary() != juce::File() || session.getJobs().isHeld (KickJobs::Kind::firstRunKit))
        return;

    // The chooser suggests a "Thudcraft Library" folder in the home, made only when taken.
    const auto suggested = LibraryLink::suggestedLibraryFolder();
    juce::Component::SafePointer<ThudcraftEditorContent> safeThis (this);
    LibraryFolderChooser::launch (suggested.getParentDirectory(), suggested.getFileName(),
                                  [safeThis] (const juce::File& chosen)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->finishFirstRunChoice (chosen);
                                  });
}

void ThudcraftEditorContent::finishFirstRunChoice (const juce::File& chosen)
{
    // An empty file or something other than a folder ends the first run without a library: nothing
    // is written or linked.
    if (chosen == juce::File() || !chosen.isDirectory())
        return;

    // A folder that already holds layer samples is linked as it is, so the starter kit is not
    // written into it.
    if (StarterKit::layerFoldersHoldSamples (chosen))
    {
        linkAndLoadFirstPreset (chosen);
        return;
    }

    // The session holds the job, so it outlives this window; a window opened meanwhile follows it
    // through followKitWriter instead of asking for a folder again.
    session.getJobs().start (KickJobs::Kind::firstRunKit, chosen, "Writing the starter kit into " + chosen.getFullPathName(),
                             StarterKitWriter::writeInto (chosen));
    followKitWriter();
}

void ThudcraftEditorContent::followKitWriter()
{
    auto& jobs = session.getJobs();
    constexpr auto kit = KickJobs::Kind::firstRunKit;

    if (jobs.isRunning (kit))
    {
        kitProgressLabel.setText (jobs.doingOf (kit) + "... " + juce::String (juce::roundToInt (jobs.progressOf (kit) * 100.0))
                                      + " %",
                                  juce::dontSendNotification);
        kitProgressLabel.setColour (juce::Label::textColourId, Palette::accent);
        kitProgressLabel.setVisible (true);
        return;
    }

    const auto finished = jobs.takeFinished (kit);
    if (!finished)
        return;

    const auto library = finished->subject;
    const auto& result = finished->result;
    // Success hides the label at once. A failure leaves it up, and later calls do not touch it,
    // since the result has been taken.
    kitProgressLabel.setVisible (!result.succeeded);

    // What could not be written stays on screen until clicked; the rest of the kit is linked.
    if (!result.succeeded)
    {
        kitProgressLabel.setColour (juce::Label::textColourId, Palette::failure);
        kitProgressLabel.setText (result.message + " (click to close)", juce::dontSendNotification);
    }

    linkAndLoadFirstPreset (library);
}

void ThudcraftEditorContent::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the content itself arrive here too, hence the check of the component. While the
    // job is held the label cannot be dismissed, as it shows the progress.
    if (event.eventComponent == &kitProgressLabel && !session.getJobs().isHeld (KickJobs::Kind::firstRunKit))
        kitProgressLabel.setVisible (false);
}

void ThudcraftEditorContent::linkAndLoadFirstPreset (const juce::File& folder)
{
    if (!LibraryLink::linkLibrary (session, folder))
        return;

    // The first preset is loaded just into an untouched kick, with no sample in a layer and no
    // preset named. A kick restored by the host or begun by the user is left alone.
    bool anySample = false;
    for (int i = 0; i < Layer::numLayers; ++i)
        anySample = anySample || !processor.layer (i).getSample().isEmpty();

    if (!anySample && session.getPresetName() == PresetFiles::noPresetName)
        stepPreset (+1);
}

// Moves the knob after the parameter, for changes from the host or MIDI. A knob under the mouse is
// left alone, or it would fight the drag, and no notification is sent, so the value is not written
// back to the parameter.
void ThudcraftEditorContent::followVolume()
{
    const float volume = processor.masterParams().volumeDb;

    if (!volumeSlider.isMouseButtonDown() && std::abs (volumeSlider.getValue() - volume) > volumeFollowTolerance)
        volumeSlider.setValue (volume, juce::dontSendNotification);
}

// The button and the space bar both come through here. playSounding lets just real changes pass,
// so the kick is not struck again while it is held. Velocity 0 is the release.
void ThudcraftEditorContent::playFromScreen (bool down)
{
    if (down == playSounding)
        return;

    playSounding = down;
    processor.screenNotes.push (playNote, down ? playVelocity : 0);
}

bool ThudcraftEditorContent::keyPressed (const juce::KeyPress& key)
{
    if (undoButtons->handleKey (key))
        return true;

    if (key != juce::KeyPress::spaceKey)
        return false;

    // A held key repeats its press. The repeats are still reported as handled, but do not start
    // the note again.
    if (!spaceHeld)
    {
        spaceHeld = true;
        playFromScreen (true);
    }
    return true;
}

bool ThudcraftEditorContent::keyStateChanged (bool isKeyDown)
{
    // Called for changes of any key, so the space bar itself is asked whether it is still down.
    // Releasing another key while it is held changes nothing.
    if (!spaceHeld || isKeyDown || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey))
        return false;

    spaceHeld = false;
    // If the mouse still holds the play button, the note goes on and ends with the button.
    playFromScreen (playButton.isDown());
    return true;
}

void ThudcraftEditorContent::rollRandomSamples()
{
    randomButton.setToggleState (true, juce::dontSendNotification);
    randomButton.repaint();
    juce::Component::SafePointer<ThudcraftEditorContent> safeThis (this);
    juce::Timer::callAfterDelay (randomFlashMs,
                                 [safeThis]
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->randomButton.setToggleState (false, juce::dontSendNotification);
                                 });

    showNoPreset();
    RandomSamples::LayerFlags locked{};
    for (size_t i = 0; i < locked.size(); ++i)
        locked[i] = layerRows[i]->isLocked();

    // The result has a flag per layer, set where a sample was replaced, so other rows need no
    // refresh.
    const auto rolled = RandomSamples::rollRandomSamples (processor, session.linkedLibrary(), locked);
    for (size_t i = 0; i < rolled.size(); ++i)
        if (rolled[i])
            layerRows[i]->refresh();
}

void ThudcraftEditorContent::showMasterFx (bool shown)
{
    // Set before onLayoutChanged, because the editor reads the content's design height and resizes
    // the window within that call.
    masterFxShown = shown;
    masterRow->setVisible (shown);

    if (onLayoutChanged)
        onLayoutChanged();

    // Called directly as well: a component whose size stays the same gets no resized call, and the
    // layer rows would not make room for the master row.
    resized();
    repaint();
}

void ThudcraftEditorContent::showLayerFx (bool shown)
{
    layerFxShown = shown;

    for (auto& row : layerRows)
        row->setEffectsShown (shown);
}

bool ThudcraftEditorContent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;

    // The first file decides for the whole drag, and filesDropped likewise takes just that one.
    const juce::File first (files[0]);
    return first.hasFileExtension (PresetFiles::fileExtension)
           || processor.getFormatManager().findFormatForFileExtension (first.getFileExtension()) != nullptr;
}

void ThudcraftEditorContent::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (files.isEmpty())
        return;

    // A drop from another program brings no mouse release of ours: the history is told here.
    undoButtons->noteEdit();
    const juce::File file (files[0]);

    if (file.hasFileExtension (PresetFiles::fileExtension))
    {
        loadPreset (file);
        return;
    }

    // Tests the bounds stored by resized. Neighbouring rows are 6 pixels apart, and a sample
    // dropped in such a gap or outside the rows loads nothing.
    for (int i = 0; i < Layer::numLayers; ++i)
        if (layerRowBounds[(size_t) i].contains (x, y))
            layerRows[(size_t) i]->loadChosenFile (file);
}

void ThudcraftEditorContent::loadPreset (const juce::File& file)
{
    // The preset files refuse a missing file or a folder themselves.
    if (presets.loadPreset (file))
        refreshAfterPresetChange();
}

void ThudcraftEditorContent::stepPreset (int direction)
{
    if (presets.stepPreset (direction))
        refreshAfterPresetChange();
}

void ThudcraftEditorContent::refreshAfterPresetChange()
{
    showKick();
}

void ThudcraftEditorContent::showKick()
{
    // Read before the refresh, so that a kick replaced while the rows are being updated still
    // differs at the next comparison.
    shownKickReplacedCount = processor.getKickReplacedCount();

    for (auto& row : layerRows)
        row->refresh();

    masterRow->refresh (true);
    presetNameButton.setButtonText (session.getPresetName());
    loopButton.setToggleState (processor.loopOnHold().loopOnHold, juce::dontSendNotification);
    followVolume();
}

void ThudcraftEditorContent::followProcessor()
{
    // A new kick makes every control out of date, so all are refreshed at once. Audio, kit and
    // single parameters wait for the next call.
    if (processor.getKickReplacedCount() != shownKickReplacedCount)
    {
        showKick();
    }
    else
    {
        followVolume();
        followAudio();
        followKitWriter();

        for (auto& row : layerRows)
            row->followParameters();
    }

    undoButtons->followEdits();
    tuner->follow();
}

void ThudcraftEditorContent::showNoPreset()
{
    presets.showNoPreset();

    if (presetNameButton.getButtonText() != PresetFiles::noPresetName)
    {
        presetNameButton.setButtonText (PresetFiles::noPresetName);
        presetNameButton.repaint();
    }
}

void ThudcraftEditorContent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    g.setColour (Palette::panelRaised.withAlpha (0.6f));
    g.fillRoundedRectangle (10.0f, 10.0f, (float) getWidth() - 20.0f, (float) std::min (getHeight() - 20, 40), 8.0f);

    // The box is empty until layOutTopBar has run, and then there is nothing to draw.
    if (masterFxBox.getWidth() > 0 && masterFxBox.getHeight() > 0)
    {
        const auto box = masterFxBox.toFloat();
        g.setColour (Palette::background.withAlpha (0.55f));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (Palette::accent.withAlpha (masterFxShown ? 0.45f : 0.18f));
        // A one pixel line is centred on its path, so the path lies half a pixel inside: a box 150
        // wide gets a path 149 wide, and the line stays within the box.
        g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, std::max (0.0f, box.getWidth() - 1.0f),
                                std::max (0.0f, box.getHeight() - 1.0f), 7.0f, 1.0f);
    }
}

void ThudcraftEditorContent::resized()
{
    auto area = getLocalBounds().reduced (10);
    layOutTopBar (area.removeFromTop (40));
    area.removeFromTop (16);

    if (masterFxShown)
    {
        masterRow->setBounds (area.removeFromTop (masterRowHeight).withTrimmedTop (3).withTrimmedBottom (3));
        area.removeFromTop (masterRowGap);
    }

    for (size_t i = 0; i < layerRows.size(); ++i)
    {
        layerRowBounds[i] = area.removeFromTop (rowHeight).withTrimmedTop (3).withTrimmedBottom (3);
        layerRows[i]->setBounds (layerRowBounds[i]);
    }

    kitProgressLabel.setBounds (getLocalBounds().withSizeKeepingCentre (760, 60));
    // The panels were added after this label and would cover it. The false leaves the keyboard
    // focus where it is.
    kitProgressLabel.toFront (false);

    for (auto* panel : std::initializer_list<juce::Component*>{ presetBrowser.get(), sampleBrowser.get(), settingsPanel.get(),
                                                                randomFoldersPanel.get() })
        panel->setBounds (getLocalBounds());
}

void ThudcraftEditorContent::layOutTopBar (juce::Rectangle<int> bar)
{
    volumeSlider.setBounds (bar.removeFromRight (54));
    bar.removeFromRight (4);
    meter->setBounds (bar.removeFromRight (128));
    bar.removeFromRight (12);
    // The logo is drawn 106 wide, which makes it 36 high.
    logo.setBounds (bar.removeFromLeft (106));

    // The 586 is the sum of the widths taken from it below: 150 + 14 + 230 + 16 + 40 + 8 + 80 + 8
    // + 40. Changing one of them means changing the total.
    auto group = bar.removeFromRight (586);
    masterFxBox = group.removeFromLeft (150);
    group.removeFromLeft (14);
    auto presetGroup = group.removeFromLeft (230);
    group.removeFromLeft (16);
    loopButton.setBounds (group.removeFromLeft (40));
    group.removeFromLeft (8);
    randomButton.setBounds (group.removeFromLeft (80));
    group.removeFromLeft (8);
    settingsButton.setBounds (group.removeFromLeft (40));

    auto switches = masterFxBox.reduced (6, 4);
    masterFxButton.setBounds (switches.removeFromLeft (86));
    switches.removeFromLeft (4);
    fxButton.setBounds (switches);

    prevPresetButton.setBounds (presetGroup.removeFromLeft (24));
    nextPresetButton.setBounds (presetGroup.removeFromRight (24));
    presetNameButton.setBounds (presetGroup.reduced (4, 0));

    // The audition button sits in the free space between the logo and the switches, the
    // no-audio notice beside it, and undo and redo last.
    bar.removeFromLeft (8);
    // From here the items share what is left, in this order, so a narrow bar squeezes undo and
    // redo first. The fixed parts before them add up to 1124: a bar 1180 wide leaves them 56.
    playButton.setBounds (bar.removeFromLeft (std::min (64, bar.getWidth())));
    bar.removeFromLeft (std::min (6, bar.getWidth()));
    auto notice = bar.removeFromLeft (std::min (150, bar.getWidth()));
    // Cut from a copy of the notice area, so the tuner and drag handle overlap the label and
    // button placed below. followAudio shows one pair at a time.
    auto tunerSlot = notice.reduced (0, 3);
    dragHandle->setBounds (tunerSlot.removeFromRight (20));
    tuner->setBounds (tunerSlot.withTrimmedRight (4));
    noAudioLabel.setBounds (notice.removeFromTop (16));
    audioSettingsButton.setBounds (notice.withTrimmedTop (2));
    bar.removeFromLeft (std::min (6, bar.getWidth()));
    undoButtons->setBounds (bar.reduced (0, 4));
}
