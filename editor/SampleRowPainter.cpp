/*
 * Paints a list row in layers from the row data and pixel size it is given, keeping no state
 * between calls. The background comes first, then the marker, the star, the name in the upper 55
 * percent and the waveform below it. The waveform is built as a single closed path, and it is left
 * out when there are no peaks or too little room.
 */
#include "SampleRowPainter.h"

#include <algorithm>
#include <cmath>

#include "OverlayBox.h"
#include "Palette.h"

namespace SampleRowPainter
{
namespace
{
const juce::Colour favoriteStarColour{ 0xffe0c020 };
constexpr float selectedBrightness = 0.15f;
constexpr float waveformOpacity = 0.8f;
constexpr float fontHeight = 12.5f;

constexpr float markerInset = 10.0f;
constexpr float markerZoneWidth = 8.0f;
constexpr float starCentreInset = 13.0f;
constexpr float starOuterRadius = 8.0f;
constexpr float favoriteStarInnerRadius = 5.0f;
constexpr float plainStarInnerRadius = 4.0f;
constexpr float starStrokeThickness = 1.2f;
constexpr float plainStarAlpha = 0.4f;
constexpr int starPoints = 5;
constexpr int nameX = 28;
constexpr int nameInset = 54;
constexpr float nameHeightShare = 0.55f;
constexpr int waveformX = 30;
constexpr int waveformInset = 58;
constexpr int minWaveformWidth = 5;
constexpr int minWaveformHeight = 3;

/** A five-pointed star around a centre, its first point straight up. */
juce::Path starPath (juce::Point<float> centre, float innerRadius)
{
    // Ten vertices 36 degrees apart alternate between the outer and the inner radius. Sine goes to
    // x and minus cosine to y, because y grows downwards: vertex 0 lands straight above the
    // centre.
    juce::Path star;

    for (int i = 0; i < 2 * starPoints; ++i)
    {
        const auto angle = (float) i * juce::MathConstants<float>::pi / (float) starPoints;
        const auto radius = i % 2 == 0 ? starOuterRadius : innerRadius;
        const juce::Point<float> point{ centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };

        if (i == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }

    star.closeSubPath();
    return star;
}

void paintPlayMarker (juce::Graphics& g, int height, bool previewed)
{
    // An inset of 10 above and below leaves height - 20, so a 40 pixel row gives a 20 pixel marker
    // at x = 4, centred on the 8 pixel zone. Rows of 20 or less give size zero.
    const auto side = (float) std::max (height - 20, 0);
    OverlayBox::paintPlayMarker (g, { markerInset + (markerZoneWidth - side) / 2.0f, markerInset, side, side }, previewed,
                                 previewed ? Palette::layer[0] : Palette::textDim);
}

void paintStar (juce::Graphics& g, int width, int height, bool favorite)
{
    const juce::Point<float> centre{ (float) width - starCentreInset, (float) (height - 16) / 2.0f + 8.0f };

    if (favorite)
    {
        g.setColour (favoriteStarColour);
        g.fillPath (starPath (centre, favoriteStarInnerRadius));
        return;
    }

    g.setColour (Palette::textDim.withAlpha (plainStarAlpha));
    g.strokePath (starPath (centre, plainStarInnerRadius), juce::PathStrokeType (starStrokeThickness));
}

void paintWaveform (juce::Graphics& g, const Row& row, int width, int height, int nameHeight)
{
    const auto waveWidth = std::max (width - waveformInset, 0);
    const auto waveHeight = std::max (height - nameHeight - 2, 0);

    // Past this check there is at least one peak, which the division by size() and the index
    // size() - 1 below rely on.
    if (row.peaks.empty() || waveWidth < minWaveformWidth || waveHeight < minWaveformHeight)
        return;

    const auto step = (float) waveWidth / (float) row.peaks.size();
    // In a 40 pixel row the name takes 22, so the wave gets 16 centred on y = 31, and a full-scale
    // peak reaches from 23 to 39.
    const auto centreY = (float) nameHeight + (float) waveHeight / 2.0f + 1.0f;
    const auto halfHeightAt = [&] (size_t j)
    {
        // Even silence keeps a one-pixel sliver, so the overview shows where the file runs.
        return std::max ((float) waveHeight * juce::jlimit (0.0f, 1.0f, row.peaks[j]) * 0.5f, 0.5f);
    };

    // One filled outline through the chunks' peaks, mirrored about the centre line: the file's
    // shape at a glance rather than a row of separate blocks.
    juce::Path outline;
    const auto left = (float) waveformX;
    const auto right = left + (float) waveWidth;
    // Peaks sit at the middle of their step, so the first and last levels are extended flat to the
    // edges.
    outline.startNewSubPath (left, centreY - halfHeightAt (0));
    for (size_t j = 0; j < row.peaks.size(); ++j)
        outline.lineTo (left + ((float) j + 0.5f) * step, centreY - halfHeightAt (j));
    outline.lineTo (right, centreY - halfHeightAt (row.peaks.size() - 1));
    outline.lineTo (right, centreY + halfHeightAt (row.peaks.size() - 1));
    // Runs back from right to left to keep the outline from crossing itself; testing before the
    // decrement lets the unsigned index stop after 0.
    for (auto j = row.peaks.size(); j-- > 0;)
        outline.lineTo (left + ((float) j + 0.5f) * step, centreY + halfHeightAt (j));
    outline.lineTo (left, centreY + halfHeightAt (0));
    outline.closeSubPath();

    g.setColour (row.layerColour.withAlpha (waveformOpacity));
    g.fillPath (outline);
}
} // namespace

void paint (juce::Graphics& g, const Row& row, int width, int height)
{
    g.fillAll (row.selected ? Palette::panelRaised.brighter (selectedBrightness) : Palette::panel);
    paintPlayMarker (g, height, row.previewed);
    paintStar (g, width, height, row.favorite);

    const auto nameHeight = std::min (height, juce::roundToInt (nameHeightShare * (float) height));
    g.setColour (Palette::text);
    g.setFont (fontHeight);
    g.drawText (row.fileName, nameX, 0, width - nameInset, nameHeight, juce::Justification::centredLeft, true);

    paintWaveform (g, row, width, height, nameHeight);
}
} // namespace SampleRowPainter
