#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "FxChainView.h"

/** The master row: six master knobs (pitch, fine, pan, Pogo, stretch ratio, stretch split) over
    the master effect chain.

    Each knob writes its processor value as it turns. A timer polls the processor values, so that
    knobs moved by MIDI controllers follow on screen; a knob the mouse holds is left to the mouse.
*/
class MasterFxRow : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 66;
    static constexpr double followTolerance = 0.0005;
    static constexpr int numKnobs = 6;

    explicit MasterFxRow (ThudcraftAudioProcessor& processor);
    ~MasterFxRow() override;

    /** Brings every knob that differs from its processor value to that value, without writing it
        back. Unless forced, a knob held by the mouse is skipped. A forced refresh, made after a
        preset load, also re-reads the master chain. */
    void refresh (bool force);

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    /** Whether a mouse button is held down on the knob, that is, the user is turning it. */
    [[nodiscard]] virtual bool isHeldByMouse (const juce::Slider& knob) const;

private:
    [[nodiscard]] std::array<juce::Slider*, numKnobs> knobsInOrder() noexcept;
    void setUpKnob (int index);
    void setUpCaption (int index);
    void layOutKnobStrip (juce::Rectangle<int> strip);

    ThudcraftAudioProcessor& processor;
    juce::Label titleLabel;
    juce::Slider pitchKnob, fineKnob, panKnob, pogoKnob, stretchKnob, splitKnob;
    std::array<juce::Label, numKnobs> captions;
    std::unique_ptr<FxChainView> masterChainView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFxRow)
};
