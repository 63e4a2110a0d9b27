#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../effects/EffectParamInfo.h"
#include "../effects/FxChain.h"
#include "FxValueSlider.h"

/** One slot of an effect chain as a column of controls. An empty slot shows a single quiet
    "+ add effect" box that picks a type; a slot with an effect shows its type, an on/off switch,
    buttons that move the slot left or right, and one row each for the dry/wet mix and for every
    parameter of the effect: a name on the left, the control on the right. Every edit goes into
    the chain's staging settings and is published. */
class FxSlotColumn final : public juce::Component
{
public:
    FxSlotColumn (FxChain& chain, int slotIndex, juce::Colour colour);

    /** Shows the slot as the chain's staging settings hold it, rebuilding the parameter
        controls when the type has changed. */
    void refresh();

    /** Replaces the parameter controls with those of the slot's current type. */
    void rebuildParamControls();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Asks the owner to move a slot (from, to); "<" and ">" call it with this slot's neighbours. */
    std::function<void (int from, int to)> onMoveSlot;

    /** The text of the box an empty slot shows. */
    static constexpr const char* addEffectText = "+ add effect";

private:
    void setUpHeaderControls();
    void setUpAddEffectBox();
    void setUpMixControls();
    void addParamControl (int index, const ParamInfo& info);
    [[nodiscard]] std::unique_ptr<juce::Component> makeChoiceControl (int index, const ParamInfo& info, float value);
    [[nodiscard]] std::unique_ptr<juce::Component> makeSliderControl (int index, const ParamInfo& info, float value);
    void showParamValue (juce::Component& control, float value) const;
    void showEffectControls (bool hasEffect);
    void chooseType (int type);
    void requestMove (int offset);
    void layOutRows (juce::Rectangle<int> area);
    [[nodiscard]] FxSlotParams slot() const { return chain.getSlot (slotIndex); }

    FxChain& chain;
    const int slotIndex;
    const juce::Colour colour;
    int shownType = emptyEffect;

    juce::ComboBox addEffectBox;
    juce::ComboBox typeBox;
    juce::TextButton onButton{ "ON" };
    juce::TextButton moveLeftButton{ "<" };
    juce::TextButton moveRightButton{ ">" };
    juce::Label mixLabel{ {}, EffectParamTable::slotMix.name };
    FxValueSlider mixSlider;
    std::vector<std::unique_ptr<juce::Label>> paramLabels;
    std::vector<std::unique_ptr<juce::Component>> paramControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxSlotColumn)
};
