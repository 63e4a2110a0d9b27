#include "MasterMeterView.h"

#include <cmath>

#include "Palette.h"

namespace
{
constexpr float barCorner = 1.5f;
constexpr float barGap = 2.0f;
constexpr float peakMarkWidth = 1.2f;
} // namespace

MasterMeterView::MasterMeterView (ThudcraftAudioProcessor& processorToShow) : processor (processorToShow)
{
    startTimer (timerIntervalMs);
}

void MasterMeterView::timerCallback()
{
    advance (left, processor.masterSection.meterLeft.get());
    advance (right, processor.masterSection.meterRight.get());
    repaint();
}

void MasterMeterView::advance (Side& side, float blockPeak) noexcept
{
    // A level that holds steady stays put; only a quieter one lets the bar fall.
    side.level = blockPeak >= side.level ? blockPeak : side.level * levelFallFactor;

    if (side.level >= side.peak)
    {
        side.peak = side.level;
        side.hold = 0;
        return;
    }

    ++side.hold;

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
    return juce::jlimit (0.0f, 1.0f, (levelDb (level) - floorDb) / -floorDb);
}

juce::Colour MasterMeterView::barColour (float level) noexcept
{
    const auto db = levelDb (level);

    if (db > redAboveDb)
        return juce::Colour (redArgb);

    if (db > amberAboveDb)
        return juce::Colour (amberArgb);

    return juce::Colour (greenArgb);
}

void MasterMeterView::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto leftHeight = std::max (0.0f, std::min (height, (height - barGap) * 0.5f));
    const auto rightTop = leftHeight + std::min (height - leftHeight, barGap);

    paintBar (g, { 0.0f, 0.0f, width, leftHeight }, left);
    paintBar (g, { 0.0f, rightTop, width, height - rightTop }, right);
}

void MasterMeterView::paintBar (juce::Graphics& g, juce::Rectangle<float> bar, const Side& side)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (bar, barCorner);

    if (const auto fraction = barFraction (side.level); fraction > 0.0f)
    {
        g.setColour (barColour (side.level));
        g.fillRoundedRectangle (bar.withWidth (fraction * bar.getWidth()), barCorner);
    }

    const auto peakX = bar.getX() + barFraction (side.peak) * bar.getWidth();
    g.setColour (juce::Colours::white.withAlpha (peakMarkAlpha));
    g.drawLine (peakX, bar.getY(), peakX, bar.getBottom(), peakMarkWidth);
}
