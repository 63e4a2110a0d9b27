#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"

/** The top bar's handle for dragging the kick out of the window: a drag from it renders the kick
    at the note played last (C3 before any) into a 24-bit WAV named after the preset and the note,
    "Tight Punch C3.wav", in the library's "Bounces" folder (the system's temporary folder when no
    library is linked), and hands that file to whatever it is dropped on: a DAW's track, a file
    manager. The kick is rendered from a clone, so the playing kick is never interrupted. */
class KickDragHandle final : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr const char* bouncesFolderName = "Bounces";

    KickDragHandle (ThudcraftAudioProcessor& processor, KickSession& session);

    /** Renders the kick into its file and returns it; an empty File when it could not be written. */
    [[nodiscard]] juce::File renderForDrag();

    /** The file a drag writes now: its folder and name. */
    [[nodiscard]] juce::File bounceFile() const;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    ThudcraftAudioProcessor& processor;
    KickSession& session;
    bool dragStarted = false;
};
