#pragma once

#include <juce_graphics/juce_graphics.h>

/** The raised, rounded panel behind a layer row or the master row, with a strip of the row's
    colour along its left edge. */
namespace RowPanel
{
/** Paints the panel over the whole of bounds, less a small inset. */
void paint (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour stripColour);
} // namespace RowPanel
