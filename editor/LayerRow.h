#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"
#include "FxChainView.h"
#include "SampleEnvelopeView.h"

/** Shows and edits one layer of the kick: a left column of controls (name, sample loading and
    stepping, mute, solo, lock, key tracking, phase, root note, pitch engine and five knobs) beside
    the layer's sample and envelope view, or, while effects are shown, the layer's effect chain
    over the whole row.

    Every value shown is the layer's own; controls write the layer as they change. The only state
    of the row itself is the lock switch, which RANDOM reads.
*/
class LayerRow final : public juce::Component
{
public:
    static constexpr int numKnobs = 5;
    static constexpr int designWidth = 1180;
    static constexpr int designHeight = 204;

    /** Set by the owner: asks for the sample browser for this row's layer. Without it, the sample
        button opens the row's own file chooser. */
    std::function<void (int layerIndex)> onBrowseSamples;

    LayerRow (ThudcraftAudioProcessor& processor, KickSession& session, int layerIndex);
    ~LayerRow() override;

    /** Re-reads every control from the layer and repaints the views, for instance after a preset
        or a sample was loaded from elsewhere. */
    void refresh();

    /** Opens the row's own native file chooser, starting in the layer's library folder when a
        library is linked; a chosen file goes to loadChosenFile. */
    void chooseSampleFile();

    /** Loads a file chosen for this layer; the sample button shows its name, or "Load failed"
        when it cannot be read (the layer then keeps its sample). */
    void loadChosenFile (const juce::File& file);

    /** Loads the previous (-1) or next (+1) sample of the current sample's folder. */
    void stepSample (int direction);

    /** Shows the layer's root note in the two root boxes, with "(manual)" when it was chosen by
        hand. */
    void updateRootDisplay();

    /** Shows the layer's effect chain over the whole row (true), or the sample view and the
        controls (false). */
    void setEffectsShown (bool shown);

    /** Whether the lock switch protects this layer's sample from RANDOM. */
    [[nodiscard]] bool isLocked() const noexcept { return session.isLocked (layerIndex); }

    /** Shows the values of the layer's host parameters on the knobs and the mute and solo
        switches, which the host or a restored state may have changed. A knob held by the mouse
        keeps its place. */
    void followParameters();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A right-click anywhere in the row opens its menu: "Copy layer" and "Paste layer". */
    void mouseDown (const juce::MouseEvent& event) override;

    /** The row's menu, with the result of a choice; for tests. */
    [[nodiscard]] juce::PopupMenu createLayerMenu();

private:
    void setUpNameAndSampleButtons();
    void setUpSwitches();
    void setUpRootControls();
    void setUpEngineBox();
    /** Selects the layer's pitch engine in the box and names it with its description in the tooltip. */
    void showEngine();
    void setUpKnob (int index);
    void setUpCaption (int index);
    void setUpViews();
    void chooseRootByHand();
    void showLoadedFileName();
    void showSampleName();
    [[nodiscard]] KickHostParameter& hostParameter (LayerParamId param) const;
    void enableSampleStepping();

    void layOutColumn (juce::Rectangle<int> column);
    void layOutKnobs (juce::Rectangle<int> knobArea);

    [[nodiscard]] std::array<juce::Slider*, numKnobs> knobsInOrder() noexcept;
    [[nodiscard]] std::vector<juce::Component*> sampleSideControls();

    ThudcraftAudioProcessor& processor;
    KickSession& session;
    const int layerIndex;
    Layer& layer;
    const juce::Colour layerColour;

    juce::Label nameLabel;
    juce::TextButton loadButton{ "Load sample..." };
    juce::TextButton prevSampleButton{ "<" };
    juce::TextButton nextSampleButton{ ">" };
    juce::TextButton muteButton{ "M" };
    juce::TextButton soloButton{ "S" };
    juce::DrawableButton lockButton{ "Lock", juce::DrawableButton::ImageOnButtonBackground };
    juce::ToggleButton keyTrackToggle{ "Key-Track" };
    juce::ToggleButton phaseInvertToggle{ "Phase Invert" };
    juce::Label rootLabel{ {}, "Root:" };
    juce::ComboBox rootNoteBox;
    juce::ComboBox rootOctaveBox;
    juce::Label rootModeLabel;
    juce::ComboBox engineBox;
    juce::Slider gainKnob, panKnob, pitchKnob, fineKnob, delayKnob;
    std::array<juce::Label, numKnobs> captions;
    std::unique_ptr<SampleEnvelopeView> sampleView;
    std::unique_ptr<FxChainView> fxView;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerRow)
};
