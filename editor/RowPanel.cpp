/*
 * Draws the rounded background of a row and, clipped to the same outline, its coloured strip.
 */
#include "RowPanel.h"

#include "Palette.h"

namespace RowPanel
{
namespace
{
constexpr float inset = 2.0f;
constexpr float corner = 6.0f;
constexpr float stripWidth = 3.0f;
} // namespace

void paint (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour stripColour)
{
    const auto panel = bounds.toFloat().reduced (inset);

    g.setColour (Palette::panelRaised);
    g.fillRoundedRectangle (panel, corner);

    // The strip follows the panel's rounded corners.
    juce::Path outline;
    outline.addRoundedRectangle (panel, corner);
    // Restores the caller's clip region on return; otherwise later drawing would stay confined to
    // this panel.
    const juce::Graphics::ScopedSaveState unclipped (g);
    g.reduceClipRegion (outline);
    g.setColour (stripColour);
    g.fillRect (panel.withWidth (stripWidth));
}
} // namespace RowPanel
