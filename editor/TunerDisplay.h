#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickTuner.h"

/** The top bar's tuner: the fundamental of the kick's tail at the note played last (C3 before
    any) as note, cents and hertz, "A0 +3 ct · 55.1 Hz". The editor's timer lets it follow: when
    the kick or the note changed since the last analysis, the kick is analysed again on the
    tuner's thread (KickTuner), and the text changes when the answer comes. */
class TunerDisplay final : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr double followMs = 250.0;

    explicit TunerDisplay (ThudcraftAudioProcessor& processor);

    /** What the editor's timer runs. */
    void follow();

    /** Waits for the analysis in flight and shows it; for tests. */
    bool waitForAnalysis (int timeoutMs);

    void paint (juce::Graphics& g) override;

    [[nodiscard]] const juce::String& getText() const noexcept { return text; }

private:
    void showResult();

    ThudcraftAudioProcessor& processor;
    KickTuner tuner;
    Kick analysedKick;
    int analysedNote = -1;
    double lastFollowMs = 0.0;
    juce::String text{ "..." };
};
