#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../effects/FxChain.h"
#include "FxSlotColumn.h"

/** Edits one effect chain: its five slots side by side, each an FxSlotColumn, under an
    optional title in the chain's colour. */
class FxChainView final : public juce::Component
{
public:
    FxChainView (FxChain& chain, juce::Colour colour, juce::String title);

    /** Re-reads every column from the chain, for instance after a preset was loaded. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void moveSlot (int from, int to);

    FxChain& chain;
    const juce::Colour colour;
    const juce::String title;
    std::array<std::unique_ptr<FxSlotColumn>, FxChain::numSlots> columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxChainView)
};
