/*
 * Turns the output peaks gathered by the audio thread into two bars with peak marks, drawn over a
 * dB scale beside a clip sign. Each timer tick takes the peaks, passes them through advance, which
 * moves a channel's Side on by one tick, and asks for a repaint. Painting reads the Sides and the
 * clip flag without changing them, so an extra repaint does not speed up the fall. Levels stay
 * linear gain until a bar's length or colour is worked out.
 */
#include "MasterMeterView.h"

#include <cmath>

#include "Palette.h"

namespace
{
constexpr float barCorner = 1.5f;
constexpr float peakMarkWidth = 1.2f;
} // namespace

MasterMeterView::MasterMeterView (ThudcraftAudioProcessor& processorToShow) : processor (processorToShow)
{
    setTooltip ("Output level in dBFS. The red sign at the right lights when the output reaches 0 dBFS and stays lit "
                "until you click the meter.");
    // The fall factors and peakHoldTicks count ticks, so another interval would change the meter's
    // speed: at 33 ms, 45 ticks hold a peak for about 1.5 s.
    startTimer (timerIntervalMs);
}

void MasterMeterView::timerCallback()
{
    const auto peaks = processor.getMasterSection().takeMeterPeaks();
    clipped = processor.getMasterSection().hasClipped();
    advance (left, peaks.left);
    advance (right, peaks.right);
    repaint();
}

void MasterMeterView::mouseDown (const juce::MouseEvent&)
{
    processor.getMasterSection().clearClip();
    // Cleared here too, so that the sign goes dark with this click and not at the next tick.
    clipped = false;
    repaint();
}

juce::Rectangle<int> MasterMeterView::barsBounds() const noexcept
{
    return getLocalBounds().withHeight (std::min (barsHeight, getHeight())).withTrimmedRight (clipSignWidth + clipSignGap);
}

juce::Rectangle<int> MasterMeterView::clipSignBounds() const noexcept
{
    return getLocalBounds().withHeight (std::min (barsHeight, getHeight())).removeFromRight (clipSignWidth);
}

void MasterMeterView::advance (Side& side, float peakSinceLastTick) noexcept
{
    // A level that holds steady stays put; only a quieter one lets the bar fall.
    side.level = peakSinceLastTick >= side.level ? peakSinceLastTick : side.level * levelFallFactor;

    // Equality counts as well: a steady tone keeps restarting the hold, and its mark stays at the
    // bar's end.
    if (side.level >= side.peak)
    {
        side.peak = side.level;
        side.hold = 0;
        return;
    }

    ++side.hold;

    // The 46th tick in a row below the peak is the first to lower the mark.
    if (side.hold > peakHoldTicks)
        side.peak *= peakFallFactor;
}

float MasterMeterView::levelDb (float level) noexcept
{
    if (level <= 0.0f)
        return floorDb;

    return std::max (floorDb, 20.0f * std::log10 (level));
}

float MasterMeterView::barFraction (float level) noexcept
{
    // Dividing by -floorDb, the scale's length of 60, gives the fraction: a level of 0.5 is about
    // -6 dB and lies at 54 / 60 = 0.9.
    return juce::jlimit (0.0f, 1.0f, (levelDb (level) - floorDb) / -floorDb);
}

juce::Colour MasterMeterView::barColour (float level) noexcept
{
    const auto db = levelDb (level);

    // Tested from the top down with strict comparisons, so a level exactly on a threshold takes
    // the colour below it.
    if (db > redAboveDb)
        return juce::Colour (redArgb);

    if (db > amberAboveDb)
        return juce::Colour (amberArgb);

    return juce::Colour (greenArgb);
}

void MasterMeterView::paint (juce::Graphics& g)
{
    const auto bars = barsBounds().toFloat();
    // At full height each bar gets (26 - 2) / 2 = 12; the limit keeps a view lower than the gap
    // from giving a negative height.
    const auto barHeight = std::max (0.0f, (bars.getHeight() - (float) barGap) * 0.5f);

    paintBar (g, bars.withHeight (barHeight), left);
    paintBar (g, bars.withTrimmedTop (barHeight + (float) barGap), right);
    paintScale (g);
    paintClipSign (g);
}

void MasterMeterView::paintScale (juce::Graphics& g) const
{
    const auto bars = barsBounds();
    const auto labels = getLocalBounds().withTrimmedTop (bars.getBottom() + 1);
    constexpr int labelWidth = 24;

    g.setFont (scaleFontHeight);
    g.setColour (Palette::textDim);
    for (const auto db : scaleMarksDb)
    {
        // Marks take the same path as levels, so a bar at -12 dB ends exactly at its mark, 0.8 of
        // the width.
        const auto x =
            bars.getX() + juce::roundToInt (barFraction (juce::Decibels::decibelsToGain ((float) db)) * (float) bars.getWidth());
        const auto text = juce::String (db);
        // The outermost mark is drawn inside the bars' width, the others centred on their place.
        auto place = labels.withX (x - labelWidth / 2).withWidth (labelWidth);
        auto justification = juce::Justification::centredTop;
        if (db == 0)
        {
            place = labels.withX (x - labelWidth).withWidth (labelWidth);
            justification = juce::Justification::topRight;
        }
        g.drawText (text, place, justification, false);
    }
}

void MasterMeterView::paintClipSign (juce::Graphics& g) const
{
    const auto sign = clipSignBounds().toFloat();
    if (clipped)
    {
        g.setColour (juce::Colour (redArgb));
        g.fillRoundedRectangle (sign, barCorner);
        return;
    }

    g.setColour (juce::Colour (trackArgb));
    g.fillRoundedRectangle (sign, barCorner);
    g.setColour (Palette::textDim.withAlpha (0.5f));
    g.drawRoundedRectangle (sign.reduced (0.5f), barCorner, 1.0f);
}

void MasterMeterView::paintBar (juce::Graphics& g, juce::Rectangle<float> bar, const Side& side)
{
    g.setColour (juce::Colour (trackArgb));
    g.fillRoundedRectangle (bar, barCorner);

    if (const auto fraction = barFraction (side.level); fraction > 0.0f)
    {
        g.setColour (barColour (side.level));
        g.fillRoundedRectangle (bar.withWidth (fraction * bar.getWidth()), barCorner);
    }

    // In silence the fraction is 0 and the mark rests at the bar's left end.
    const auto peakX = bar.getX() + barFraction (side.peak) * bar.getWidth();
    g.setColour (juce::Colours::white.withAlpha (peakMarkAlpha));
    g.drawLine (peakX, bar.getY(), peakX, bar.getBottom(), peakMarkWidth);
}
