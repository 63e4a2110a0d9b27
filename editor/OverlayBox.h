#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the editor's overlay panels share: the dimmed backdrop with its centred box, the rows
    of their category lists and the play markers of their file lists. */
namespace OverlayBox
{
/** A box of at most maxWidth × maxHeight, 60 smaller than the area in each direction when the
    area is small, centred by integer halving. */
[[nodiscard]] juce::Rectangle<int> centredBox (juce::Rectangle<int> area, int maxWidth, int maxHeight);

/** Dims the whole area and draws the rounded box, outlined in the light colour when asked. */
void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> box, bool outlined);

/** A category row: the selected one filled with the highlight and marked by a bar in the bar
    colour at its left edge, the name in white. */
void paintCategoryRow (juce::Graphics& g, const juce::String& name, int width, int height, bool selected, juce::Colour highlight,
                       juce::Colour bar);

/** A list row's play marker in a square: a stop square while its file plays, otherwise a
    triangle pointing right. */
void paintPlayMarker (juce::Graphics& g, juce::Rectangle<float> square, bool playing, juce::Colour colour);
} // namespace OverlayBox
