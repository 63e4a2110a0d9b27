#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "../effects/FxChain.h"

/** The "Slot" elements of an effect chain in the state document. */
namespace FxChainXml
{
/** An element named tagName holding the five slots of the chain's message-thread settings. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> write (const FxChainParams& chain, const juce::String& tagName);

/** The settings an element describes: all zero, then every "Slot" child with an index 0..4 in
    document order. Without an element the result is an empty chain. */
[[nodiscard]] FxChainParams read (const juce::XmlElement* element);

/** Replaces the chain's settings with those the element describes and publishes them. */
void load (FxChain& chain, const juce::XmlElement* element);
} // namespace FxChainXml
