/*
 * Shows a pitch text that follows the kick and the last note played. Each follow first fetches a
 * finished result, then, at most once per followMs, compares note and kick with the pair last
 * analysed and hands a changed pair to the tuner. The answer is picked up by a later follow or by
 * waitForAnalysis, both through showResult.
 */
#include "TunerDisplay.h"

#include "../state/ProcessorState.h"
#include "Palette.h"

namespace
{
constexpr float captionHeight = 10.0f;
constexpr float valueHeight = 14.0f;
} // namespace

TunerDisplay::TunerDisplay (ThudcraftAudioProcessor& p) : processor (p)
{
    setTooltip ("The pitch of the kick's tail at the note played last (C3 before any), worked out in the background");
}

void TunerDisplay::follow()
{
    showResult();

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now - lastFollowMs < followMs)
        return;

    lastFollowMs = now;
    const auto note = processor.getAheadRenderer().lastNotePlayed();
    auto kick = processor.kick();

    if (note == analysedNote && kick == analysedKick)
        return;

    // Remembered before the answer is known, so later follows don't request the same pair again
    // while it is being worked out.
    analysedNote = note;
    analysedKick = std::move (kick);
    tuner.analyse (processor, note);
}

bool TunerDisplay::waitForAnalysis (int timeoutMs)
{
    const auto idle = tuner.waitUntilIdle (timeoutMs);
    showResult();
    return idle;
}

void TunerDisplay::showResult()
{
    if (const auto result = tuner.takeResult())
    {
        text = result->describe();
        repaint();
    }
}

void TunerDisplay::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour (Palette::textDim);
    g.setFont (juce::Font (captionHeight, juce::Font::bold));
    g.drawText ("TAIL PITCH", area.removeFromTop (captionHeight + 4.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::accent);
    g.setFont (juce::Font (valueHeight, juce::Font::bold));
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::centredLeft, 1, 0.9f);
}
