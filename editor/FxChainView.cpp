/*
 * Shows an effect chain as a row of slot columns under an optional title. The view owns the
 * columns but only refers to the chain, which must outlive it. A column asks for a move through
 * its callback; the view applies it to the chain and then refreshes all columns, since the move
 * affects more than one slot.
 */
#include "FxChainView.h"

#include <algorithm>

#include "Palette.h"

namespace
{
constexpr int margin = 4;
constexpr int titleHeight = 15;
constexpr int minColumnWidth = 60;
constexpr float cornerSize = 6.0f;
constexpr float titleFontHeight = 11.0f;
constexpr int titleInsetX = 8;
constexpr int titleInsetY = 2;
constexpr int maxTitleTextHeight = 14;
} // namespace

FxChainView::FxChainView (FxChain& chainToEdit, juce::Colour chainColour, juce::String chainTitle) :
    chain (chainToEdit), colour (chainColour), title (std::move (chainTitle))
{
    for (int i = 0; i < FxChain::numSlots; ++i)
    {
        auto& column = columns[(size_t) i];
        column = std::make_unique<FxSlotColumn> (chain, i, colour);
        column->onMoveSlot = [this] (int from, int to) { moveSlot (from, to); };
        addAndMakeVisible (*column);
    }
}

void FxChainView::refresh()
{
    for (auto& column : columns)
        column->refresh();
}

void FxChainView::moveSlot (int from, int to)
{
    // The first column's "<" asks for slot -1 and the last one's ">" for numSlots; both are
    // ignored here.
    if (to < 0 || to >= FxChain::numSlots)
        return;

    chain.moveSlot (from, to);
    refresh();
}

void FxChainView::paint (juce::Graphics& g)
{
    g.setColour (Palette::panelRaised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    if (title.isEmpty())
        return;

    const auto textWidth = std::max (getWidth() - 2 * titleInsetX, 0);
    const auto textHeight = std::max (std::min (getHeight() - 2 * titleInsetY, maxTitleTextHeight), 0);
    g.setColour (colour);
    g.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    g.drawText (title, titleInsetX, titleInsetY, textWidth, textHeight, juce::Justification::centredLeft, true);
}

void FxChainView::resized()
{
    auto area = getLocalBounds().reduced (margin);

    if (title.isNotEmpty())
        area.removeFromTop (std::min (titleHeight, area.getHeight()));

    const auto columnWidth = std::max (area.getWidth() / FxChain::numSlots, minColumnWidth);

    // The last column takes what is left, including the rounding remainder: with five slots, 402
    // pixels give four columns of 80 and one of 82. At 250 pixels the minimum applies and the last
    // gets only 10.
    for (size_t i = 0; i + 1 < columns.size(); ++i)
        columns[i]->setBounds (area.removeFromLeft (columnWidth));

    columns.back()->setBounds (area);
}
