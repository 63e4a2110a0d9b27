/*
 * Builds, fills and lays out the controls that edit one layer. Mute, solo and the five knobs work
 * through host parameters, while key tracking, phase, root note and pitch engine are written
 * straight into the layer and the lock is kept in the session. A load, a step or a paste changes
 * the layer first, and the row then re-reads what it shows. Code that only shows a value sets it
 * without notification, so that showing it does not count as an edit. Knob specs, sliders and
 * captions are matched by index.
 */
#include "LayerRow.h"

#include <BinaryData.h>

#include "../engine/KickParamInfo.h"
#include "../files/LibraryFolder.h"
#include "../library/SampleStepping.h"
#include "HostParameterLink.h"
#include "KnobValues.h"
#include "LayerClipboard.h"
#include "Palette.h"
#include "RowPanel.h"

namespace
{
/** Why a sample file could not be loaded, in a few words. */
juce::String whyNotLoaded (const juce::File& file, juce::AudioFormatManager& formats)
{
    // The causes are tried in order, and the audio itself is not opened here. An existing
    // notes.txt gives "not an audio file" if no registered format claims its extension; whatever
    // passes both tests is reported as unreadable.
    if (!file.existsAsFile())
        return "no such file";

    if (formats.findFormatForFileExtension (file.getFileExtension()) == nullptr)
        return "not an audio file";

    return "unreadable audio";
}

/** One layer knob: the parameter it edits, through its host parameter (its caption, range,
    step and text come from the parameter table). */
struct KnobSpec
{
    const char* id;
    LayerParamId param;
};

// Entry i describes the i-th slider of knobsInOrder and the label captions[i], so a change of
// order must be made in both lists. A forgotten entry would still compile, leaving a null id at
// the end.
const std::array<KnobSpec, LayerRow::numKnobs> knobSpecs{ {
    { "gainKnob", LayerParamId::gainDb },
    { "panKnob", LayerParamId::pan },
    { "pitchKnob", LayerParamId::pitch },
    { "fineKnob", LayerParamId::fine },
    { "delayKnob", LayerParamId::delayMs },
} };

const juce::Colour missingSampleColour{ 0xffe0a030 };

const juce::StringArray noteNames{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr int lowestOctave = -2;
// Octaves -2 to 8: 11 times 12 notes give 0 to 131, enough for MIDI's 0 to 127. chooseRootByHand
// limits a choice above the parameter's range.
constexpr int numOctaves = 11;
constexpr auto& rootNoteInfo = getKickParamInfo (LayerParamId::rootNote);
constexpr int lowestRootNote = (int) rootNoteInfo.minimum;
constexpr int highestRootNote = (int) rootNoteInfo.maximum;

constexpr int knobTextBoxWidth = 64;
constexpr int knobTextBoxHeight = 13;
constexpr int knobWidth = 66;
constexpr int knobHeight = 55;
constexpr int captionHeight = 15;
constexpr float captionFontHeight = 12.0f;
constexpr float nameFontHeight = 15.0f;
constexpr float rootFontHeight = 11.0f;
constexpr float rootModeFontHeight = 9.5f;
const juce::Colour rootModeColour{ 0xff808080 };
const juce::Colour lockOnColour{ 0xffa8730a };

constexpr int margin = 8;
constexpr int columnWidth = 340;
constexpr int sampleViewGap = 10;

/** Takes a strip from the left or right of an area and skips a gap after it, both limited to
    what remains. */
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width, int gapAfter = 0)
{
    const auto strip = area.removeFromLeft (width);
    area.removeFromLeft (gapAfter);
    return strip;
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width, int gapAfter = 0)
{
    const auto strip = area.removeFromRight (width);
    area.removeFromRight (gapAfter);
    return strip;
}

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height, int gapAfter = 0)
{
    const auto strip = area.removeFromTop (height);
    area.removeFromTop (gapAfter);
    return strip;
}

/** The part of a path after its last separator: the file name with its extension. */
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}
} // namespace

// The row holds a reference to the layer, not a copy, so the layer must outlive the row and stay
// the same object when a whole kick is replaced, as a paste does. An index outside the palette
// takes the nearest colour instead of reading past its end.
LayerRow::LayerRow (ThudcraftAudioProcessor& processorToEdit, KickSession& kickSession, int index) :
    processor (processorToEdit),
    session (kickSession),
    layerIndex (index),
    layer (processorToEdit.layer (index)),
    layerColour (Palette::layer[(size_t) juce::jlimit (0, (int) Palette::layer.size() - 1, index)])
{
    setUpNameAndSampleButtons();
    setUpSwitches();
    setUpRootControls();
    setUpEngineBox();

    for (int i = 0; i < numKnobs; ++i)
    {
        setUpKnob (i);
        setUpCaption (i);
    }

    setUpViews();
    // Must follow setUpViews, because refresh() uses both views without testing them for null.
    refresh();
    // Passes on clicks from nested child components too; without it, a right-click on a knob or
    // button would not reach mouseDown here.
    addMouseListener (this, true);
}

LayerRow::~LayerRow() = default;

juce::PopupMenu LayerRow::createLayerMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Copy layer", [this] { LayerClipboard::copy (processor, layerIndex); });
    // Enabled or greyed out by what the clipboard holds when the menu is built, which is why
    // mouseDown builds a new menu for each right-click.
    menu.addItem ("Paste layer", LayerClipboard::holdsLayer(), false,
                  [this]
                  {
                      if (LayerClipboard::pasteInto (processor, layerIndex))
                          refresh();
                  });
    return menu;
}

void LayerRow::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        createLayerMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}

void LayerRow::setUpNameAndSampleButtons()
{
    nameLabel.setComponentID ("nameLabel");
    nameLabel.setText (layer.name, juce::dontSendNotification);
    nameLabel.setFont (juce::Font (nameFontHeight, juce::Font::bold));
    nameLabel.setColour (juce::Label::textColourId, layerColour);
    addAndMakeVisible (nameLabel);

    loadButton.setComponentID ("loadButton");
    // onBrowseSamples is tested at the click, since the owner can set it only after the row is
    // constructed.
    loadButton.onClick = [this]
    {
        if (onBrowseSamples)
            onBrowseSamples (layerIndex);
        else
            chooseSampleFile();
    };
    addAndMakeVisible (loadButton);

    prevSampleButton.setComponentID ("prevSampleButton");
    prevSampleButton.setTooltip ("Load previous sample in the same folder");
    prevSampleButton.onClick = [this] { stepSample (-1); };
    prevSampleButton.setEnabled (false);
    addAndMakeVisible (prevSampleButton);

    nextSampleButton.setComponentID ("nextSampleButton");
    nextSampleButton.setTooltip ("Load next sample in the same folder");
    nextSampleButton.onClick = [this] { stepSample (+1); };
    nextSampleButton.setEnabled (false);
    addAndMakeVisible (nextSampleButton);
}

void LayerRow::setUpSwitches()
{
    const std::pair<juce::Button*, RelaxedAtomic<bool> LayerParams::*> switches[] = {
        { &keyTrackToggle, &LayerParams::keyTrack },
        { &phaseInvertToggle, &LayerParams::phase },
    };

    for (const auto& [button, value] : switches)
    {
        button->setClickingTogglesState (true);
        // These two switches write the layer directly, without a host parameter. The captures copy
        // the button and member pointers by new names because C++17 does not let a lambda capture
        // structured bindings, and the local array is gone by the time of a click.
        button->onClick = [this, button = button, value = value] { (layer.params.*value).set (button->getToggleState()); };
        addAndMakeVisible (*button);
    }

    HostParameterLink::linkSwitch (muteButton, hostParameter (LayerParamId::mute));
    HostParameterLink::linkSwitch (soloButton, hostParameter (LayerParamId::solo));
    addAndMakeVisible (muteButton);
    addAndMakeVisible (soloButton);

    muteButton.setComponentID ("muteButton");
    soloButton.setComponentID ("soloButton");
    keyTrackToggle.setComponentID ("keyTrackToggle");
    phaseInvertToggle.setComponentID ("phaseInvertToggle");
    for (auto* button : { &muteButton, &soloButton })
    {
        button->setColour (juce::TextButton::buttonOnColourId, layerColour);
        button->setColour (juce::TextButton::textColourOnId, Palette::textOn (layerColour));
    }

    const auto lockIcon = juce::Drawable::createFromImageData (BinaryData::Icon_Lock_png, (size_t) BinaryData::Icon_Lock_pngSize);
    lockButton.setComponentID ("lockButton");
    // The button makes its own copy of the drawable, so the icon may be freed at the end of this
    // method.
    lockButton.setImages (lockIcon.get());
    lockButton.setClickingTogglesState (true);
    lockButton.onClick = [this] { session.setLocked (layerIndex, lockButton.getToggleState()); };
    lockButton.setColour (juce::DrawableButton::backgroundOnColourId, lockOnColour);
    lockButton.setTooltip ("Lock this sample for RANDOM (won't be re-rolled)");
    addAndMakeVisible (lockButton);
}

void LayerRow::setUpRootControls()
{
    rootLabel.setComponentID ("rootLabel");
    rootLabel.setFont (juce::Font (rootFontHeight));
    addAndMakeVisible (rootLabel);

    rootNoteBox.setComponentID ("rootNoteBox");
    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected": C is 1 and B is 12,
    // and below, octave -2 is 1 and octave 8 is 11. updateRootDisplay and chooseRootByHand convert
    // with the same offsets.
    rootNoteBox.addItemList (noteNames, 1);
    rootNoteBox.onChange = [this] { chooseRootByHand(); };
    addAndMakeVisible (rootNoteBox);

    rootOctaveBox.setComponentID ("rootOctaveBox");
    for (int i = 0; i < numOctaves; ++i)
        rootOctaveBox.addItem (juce::String (lowestOctave + i), i + 1);
    rootOctaveBox.onChange = [this] { chooseRootByHand(); };
    addAndMakeVisible (rootOctaveBox);

    rootModeLabel.setComponentID ("rootModeLabel");
    rootModeLabel.setFont (juce::Font (rootModeFontHeight));
    rootModeLabel.setColour (juce::Label::textColourId, rootModeColour);
    addAndMakeVisible (rootModeLabel);
}

void LayerRow::setUpEngineBox()
{
    engineBox.setComponentID ("engineBox");
    for (int type = 0; type < numPitchEngineTypes; ++type)
        engineBox.addItem (pitchEngineName (type), type + 1);

    showEngine();
    engineBox.onChange = [this]
    {
        layer.params.pitchEngine.set (engineBox.getSelectedId() - 1);
        showEngine();
    };
    addAndMakeVisible (engineBox);
}

void LayerRow::showEngine()
{
    // As the layer plays it: a stored number outside the list plays through the nearest engine.
    const auto type = juce::jlimit (0, numPitchEngineTypes - 1, layer.params.pitchEngine.get());
    // Selected without notification, so that onChange does not write the limited number back: a
    // stored -1 shows the first engine (id 1), and this method leaves the -1 in the layer.
    engineBox.setSelectedId (type + 1, juce::dontSendNotification);
    engineBox.setTooltip ("Pitch engine: " + pitchEngineName (type) + ". " + pitchEngineDescription (type));
}

std::array<juce::Slider*, LayerRow::numKnobs> LayerRow::knobsInOrder() noexcept
{
    return { &gainKnob, &panKnob, &pitchKnob, &fineKnob, &delayKnob };
}

void LayerRow::setUpKnob (int index)
{
    const auto& spec = knobSpecs[(size_t) index];
    const auto& info = getKickParamInfo (spec.param);
    auto& knob = *knobsInOrder()[(size_t) index];

    knob.setComponentID (spec.id);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobTextBoxWidth, knobTextBoxHeight);
    knob.setColour (juce::Slider::rotarySliderFillColourId, layerColour);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::textDim);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // The range has to be set before the value. A slider forces its value into the range it has at
    // that moment, 0 to 10 by default, so a negative value set first would become 0 and stay
    // there.
    knob.setRange (info.minimum, info.maximum, info.step);
    KnobValues::setUp (knob, info);
    knob.setValue (hostParameter (spec.param).plainValue(), juce::dontSendNotification);
    HostParameterLink::linkKnob (knob, hostParameter (spec.param));
    addAndMakeVisible (knob);
}

void LayerRow::setUpCaption (int index)
{
    auto& caption = captions[(size_t) index];
    caption.setComponentID (juce::String (knobSpecs[(size_t) index].id) + "Caption");
    caption.setText (getKickParamInfo (knobSpecs[(size_t) index].param).name, juce::dontSendNotification);
    caption.setFont (juce::Font (captionFontHeight));
    caption.setColour (juce::Label::textColourId, Palette::accent);
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);
}

void LayerRow::setUpViews()
{
    sampleView = std::make_unique<SampleEnvelopeView> (layer, layerColour);
    sampleView->setComponentID ("sampleView");
    addAndMakeVisible (*sampleView);

    fxView = std::make_unique<FxChainView> (layer.chain, layerColour, layer.name);
    fxView->setComponentID ("fxView");
    // Added without being made visible, so a new row starts with the sample view; setEffectsShown
    // brings the chain up.
    addChildComponent (*fxView);
}

// The parameter must exist for this layer, as callers get a reference and have no null case to
// handle; the jassert checks this in debug builds only.
KickHostParameter& LayerRow::hostParameter (LayerParamId param) const
{
    auto* parameter = processor.getHostParameters().find (param, layerIndex);
    jassert (parameter != nullptr);
    return *parameter;
}

void LayerRow::followParameters()
{
    HostParameterLink::follow (muteButton, hostParameter (LayerParamId::mute));
    HostParameterLink::follow (soloButton, hostParameter (LayerParamId::solo));

    const auto knobs = knobsInOrder();
    for (size_t i = 0; i < knobs.size(); ++i)
        HostParameterLink::follow (*knobs[i], hostParameter (knobSpecs[i].param));
}

void LayerRow::refresh()
{
    followParameters();
    // Without notification, or the onClick lambdas would run and write back the values just read.
    keyTrackToggle.setToggleState (layer.params.keyTrack, juce::dontSendNotification);
    phaseInvertToggle.setToggleState (layer.params.phase, juce::dontSendNotification);
    lockButton.setToggleState (session.isLocked (layerIndex), juce::dontSendNotification);
    showEngine();
    showSampleName();

    enableSampleStepping();
    updateRootDisplay();
    sampleView->repaint();
    fxView->refresh();
}

void LayerRow::showLoadedFileName()
{
    loadButton.setButtonText (fileNameOf (layer.getFile()));
    loadButton.setTooltip (layer.getFile());
    // Drops the colour that showSampleName sets for a missing sample, so that the button returns
    // to its normal text colour.
    loadButton.removeColour (juce::TextButton::textColourOffId);
}

// Decides between three states: a loaded sample wins even if a missing path is still stored, then
// comes the missing path, and with neither the button invites the user to load a sample.
void LayerRow::showSampleName()
{
    if (!layer.getSample().isEmpty())
    {
        showLoadedFileName();
        return;
    }

    // Both kinds of separator become '/', so a path saved on another platform still gives its file
    // name: "C:\Kicks\Deep.wav" turns into "C:/Kicks/Deep.wav" and shows as "Missing: Deep.wav".
    // The tooltip keeps the stored spelling.
    const auto missing = layer.missingSample.replaceCharacter ('\\', '/');

    if (missing.isEmpty())
    {
        loadButton.setButtonText ("Load sample...");
        loadButton.setTooltip ({});
        loadButton.removeColour (juce::TextButton::textColourOffId);
        return;
    }

    loadButton.setButtonText ("Missing: " + missing.fromLastOccurrenceOf ("/", false, false));
    loadButton.setTooltip ("Sample not found: " + layer.missingSample);
    loadButton.setColour (juce::TextButton::textColourOffId, missingSampleColour);
}

void LayerRow::enableSampleStepping()
{
    const auto hasSample = !layer.getSample().isEmpty();
    prevSampleButton.setEnabled (hasSample);
    nextSampleButton.setEnabled (hasSample);
}

void LayerRow::updateRootDisplay()
{
    const auto note = juce::jlimit (lowestRootNote, highestRootNote, layer.params.rootNote.get());
    // Note 60 selects id 60 % 12 + 1 = 1, which is "C", and below it id 60 / 12 + 1 = 6, which is
    // octave 3. Neither selection notifies, because chooseRootByHand would then mark a detected
    // root as manual.
    rootNoteBox.setSelectedId (note % 12 + 1, juce::dontSendNotification);
    rootOctaveBox.setSelectedId (note / 12 + 1, juce::dontSendNotification);
    rootModeLabel.setText (layer.params.rootDetected ? juce::String() : juce::String ("(manual)"), juce::dontSendNotification);
}

void LayerRow::chooseRootByHand()
{
    // The 13 takes off the 1 in the note id and the 12 that come from octave ids starting at 1. C
    // (id 1) with octave 3 (id 6) gives 1 + 72 - 13 = 60. B with octave 8 gives 131, which is
    // limited below; updateRootDisplay then moves the boxes to the note really stored.
    const auto note = rootNoteBox.getSelectedId() + 12 * rootOctaveBox.getSelectedId() - 13;
    layer.params.rootNote.set (juce::jlimit (lowestRootNote, highestRootNote, note));
    layer.params.rootDetected.set (false);
    updateRootDisplay();
}

void LayerRow::chooseSampleFile()
{
    // Kept in a member because the dialog runs on after this method returns, and destroying the
    // chooser would end it.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose sample for " + layer.name,
                                                       LibraryFolder::getLinkedLayerFolder (session.linkedLibrary(), layerIndex),
                                                       "*.wav;*.aiff;*.flac;*.mp3", true);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();
                                  // A cancelled dialog reports an empty File, which must not be
                                  // treated as a failed load.
                                  if (chosen != juce::File() && !chosen.isDirectory())
                                      loadChosenFile (chosen);
                              });
}

void LayerRow::loadChosenFile (const juce::File& file)
{
    if (layer.loadSample (file, processor.getFormatManager()))
    {
        showLoadedFileName();
    }
    else
    {
        // The message stays until the name is next shown. This is why the method updates the other
        // controls one by one below: refresh() would call showSampleName and wipe out the reason
        // at once.
        const auto reason = whyNotLoaded (file, processor.getFormatManager());
        loadButton.setButtonText ("Load failed: " + reason);
        loadButton.setTooltip (reason + ": " + file.getFullPathName());
    }

    // A first sample loaded here must make its folder steppable at once.
    enableSampleStepping();
    updateRootDisplay();
    sampleView->repaint();
}

void LayerRow::stepSample (int direction)
{
    // The leading :: picks the free function; without it the name would find this one-argument
    // method and not compile. On false the row is left as it is.
    if (::stepSample (processor, layerIndex, direction))
        refresh();
}

// Call this only after setUpViews, since the first entry is null until the sample view exists.
std::vector<juce::Component*> LayerRow::sampleSideControls()
{
    std::vector<juce::Component*> controls{ sampleView.get(), &nameLabel,      &loadButton,        &muteButton, &soloButton,
                                            &lockButton,      &keyTrackToggle, &phaseInvertToggle, &rootLabel,  &rootNoteBox,
                                            &rootOctaveBox,   &rootModeLabel,  &engineBox };

    for (auto* knob : knobsInOrder())
        controls.push_back (knob);

    for (auto& caption : captions)
        controls.push_back (&caption);

    return controls;
}

void LayerRow::setEffectsShown (bool shown)
{
    // No new layout is needed on a switch, because resized() places the chain view and the sample
    // side alike, whichever is hidden.
    fxView->setVisible (shown);

    for (auto* control : sampleSideControls())
        control->setVisible (!shown);
}

void LayerRow::resized()
{
    auto area = getLocalBounds().reduced (margin);
    fxView->setBounds (area);

    // At the design size of 1180 by 204, the margins leave 1164 by 188: the column takes 340, the
    // gap 10 and the sample view the remaining 814. A narrower row gives the column what there is.
    const auto column = takeLeft (area, std::min (columnWidth, area.getWidth()), sampleViewGap);
    layOutColumn (column);
    sampleView->setBounds (area);
}

void LayerRow::layOutColumn (juce::Rectangle<int> column)
{
    // Each take shrinks the line, so the order of calls sets the places, and the last control gets
    // the rest. In a column 340 wide, the name uses 85 and each arrow 28 with its gap, which
    // leaves 199 for the load button; the right arrow must therefore be taken first.
    auto line = takeTop (column, 20, 2);
    nameLabel.setBounds (takeLeft (line, 85));
    prevSampleButton.setBounds (takeLeft (line, 26, 2));
    nextSampleButton.setBounds (takeRight (line, 26, 2));
    loadButton.setBounds (line);

    line = takeTop (column, 18, 2);
    muteButton.setBounds (takeLeft (line, 24, 4));
    soloButton.setBounds (takeLeft (line, 24, 4));
    lockButton.setBounds (takeLeft (line, 24, 8));
    keyTrackToggle.setBounds (takeLeft (line, 88, 6));
    phaseInvertToggle.setBounds (line);

    line = takeTop (column, 18, 4);
    rootLabel.setBounds (takeLeft (line, 36));
    rootNoteBox.setBounds (takeLeft (line, 62, 4));
    rootOctaveBox.setBounds (takeLeft (line, 52, 8));
    engineBox.setBounds (takeLeft (line, 118, 6));
    rootModeLabel.setBounds (line);

    layOutKnobs (column);
}

void LayerRow::layOutKnobs (juce::Rectangle<int> knobArea)
{
    // In a 340 by 188 column, the three lines above use 22 + 20 + 22 = 64, so five slots of 68 by
    // 124 remain here.
    const auto slotWidth = knobArea.getWidth() / numKnobs;
    const auto slotHeight = knobArea.getHeight();
    const auto knobs = knobsInOrder();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Each caption sits right above its knob, the pair centred in the slot.
        const auto slot = knobArea.removeFromLeft (slotWidth);
        // A slot 124 high leaves 124 - 15 - 55 = 54 spare, so the caption starts 27 down. In a
        // slot too low for both, the limit of 0 keeps the caption at the top edge.
        const auto top = slot.getY() + std::max (0, (slotHeight - captionHeight - knobHeight) / 2);
        captions[i].setBounds (slot.getX(), top, slot.getWidth(), captionHeight);
        knobs[i]->setBounds (slot.getX() + (slot.getWidth() - knobWidth) / 2, top + captionHeight, knobWidth, knobHeight);
    }
}

void LayerRow::paint (juce::Graphics& g)
{
    RowPanel::paint (g, getLocalBounds(), layerColour);
}
