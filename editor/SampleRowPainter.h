#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws one row of the sample browser's list: the play marker (a triangle, or a square while
    the row's preview plays), the file name, the waveform overview as one bar per peak under the
    name, and the favourite star at the right edge (filled for a favourite, outlined otherwise). */
namespace SampleRowPainter
{
/** What a row shows. */
struct Row
{
    juce::String fileName;
    const std::vector<float>& peaks;
    juce::Colour layerColour;
    bool selected = false;
    bool previewed = false;
    bool favorite = false;
};

void paint (juce::Graphics& g, const Row& row, int width, int height);
} // namespace SampleRowPainter
