/*
 * Holds the geometry and drawing that overlay panels share. The functions keep no state: the
 * caller passes in the area, colours and flags, and can use the rectangle from centredBox() both
 * to paint the backdrop and to place its child components.
 */
#include "OverlayBox.h"

#include "Palette.h"

namespace OverlayBox
{
namespace
{
// The total for both sides, so a box limited by its area keeps 30 pixels free on each side.
constexpr int margin = 60;
constexpr float cornerSize = 8.0f;
constexpr float outlineThickness = 1.5f;
// An 8-bit alpha out of 255: 0x8c is 140, about 55 percent black.
constexpr juce::uint8 backdropAlpha = 0x8c;
constexpr juce::uint8 outlineAlpha = 0x66;
constexpr float categoryFontHeight = 12.5f;
constexpr int categoryTextX = 10;
constexpr int categoryBarWidth = 3;
} // namespace

// With limits of 560 × 520, an area of 800 × 600 gives that full size at (120, 40), while 400 ×
// 300 gives 340 × 240 at (30, 30).
juce::Rectangle<int> centredBox (juce::Rectangle<int> area, int maxWidth, int maxHeight)
{
    const int width = juce::jmin (area.getWidth() - margin, maxWidth);
    const int height = juce::jmin (area.getHeight() - margin, maxHeight);
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}

void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> box, bool outlined)
{
    // The dimming covers the whole area, so it has to be painted before the box or it would darken
    // the box as well.
    g.setColour (juce::Colours::black.withAlpha (backdropAlpha));
    g.fillRect (area);
    g.setColour (Palette::panelRaised);
    g.fillRoundedRectangle (box.toFloat(), cornerSize);

    if (outlined)
    {
        g.setColour (Palette::accent.withAlpha (outlineAlpha));
        g.drawRoundedRectangle (box.toFloat(), cornerSize, outlineThickness);
    }
}

void paintCategoryRow (juce::Graphics& g, const juce::String& name, int width, int height, bool selected, juce::Colour highlight,
                       juce::Colour bar)
{
    if (selected)
    {
        g.fillAll (highlight);
        g.setColour (bar);
        g.fillRect (0, 0, categoryBarWidth, height);
    }
    else
    {
        g.fillAll (Palette::panel);
    }

    g.setColour (Palette::text);
    g.setFont (categoryFontHeight);
    // The text starts at 10 and is 14 narrower than the row, which leaves 4 pixels free at the
    // right; a longer name is shortened with an ellipsis.
    g.drawText (name, categoryTextX, 0, width - 14, height, juce::Justification::centredLeft, true);
}

void paintPlayMarker (juce::Graphics& g, juce::Rectangle<float> square, bool playing, juce::Colour colour)
{
    g.setColour (colour);

    if (playing)
    {
        g.fillRect (square);
        return;
    }

    juce::Path triangle;
    triangle.addTriangle (square.getTopLeft(), square.getBottomLeft(), { square.getRight(), square.getCentreY() });
    g.fillPath (triangle);
}
} // namespace OverlayBox
