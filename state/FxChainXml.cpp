/*
 * Converts an effect chain's parameters to XML and back, one child element per slot. Writing
 * stores every slot with its index, so reading goes by that index and not by the order of the
 * children. Reading starts from a default chain and overwrites only the slots it finds.
 */
#include "FxChainXml.h"

#include "XmlValues.h"

namespace
{
constexpr const char* slotTag = "Slot";
constexpr float absentMix = 1.0f;

// These names are part of the stored format; changing them would make reading fall back to 0 for
// values already saved.
juce::String parameterName (int index)
{
    return "p" + juce::String (index);
}

void writeSlot (juce::XmlElement& slot, const FxChainParams& chain, int index)
{
    const auto i = (size_t) index;
    XmlValues::setInteger (slot, "index", index);
    XmlValues::setInteger (slot, "type", chain.types[i]);
    XmlValues::setInteger (slot, "enabled", chain.enabled[i] ? 1 : 0);
    XmlValues::setNumber (slot, "mix", chain.mix[i]);

    for (int j = 0; j < maxEffectParameters; ++j)
        XmlValues::setNumber (slot, parameterName (j).toRawUTF8(), chain.params[i][(size_t) j]);
}

void readSlot (const juce::XmlElement& slot, FxChainParams& chain, int index)
{
    const auto i = (size_t) index;
    const auto type = XmlValues::integer (slot, "type", emptyEffect);
    // A type outside the known range becomes an empty slot, so it is never used as an effect
    // number.
    chain.types[i] = juce::isPositiveAndBelow (type, numEffectTypes) ? type : emptyEffect;
    // A missing flag reads as off, whereas a missing mix reads as 1.
    chain.enabled[i] = XmlValues::flag (slot, "enabled", false);
    chain.mix[i] = XmlValues::plausible (slot, "mix", absentMix, -XmlValues::maxPlausibleBalance, XmlValues::maxPlausibleBalance);

    for (int j = 0; j < maxEffectParameters; ++j)
        chain.params[i][(size_t) j] = XmlValues::number (slot, parameterName (j).toRawUTF8(), 0.0f);
}
} // namespace

namespace FxChainXml
{
std::unique_ptr<juce::XmlElement> write (const FxChainParams& chain, const juce::String& tagName)
{
    auto element = std::make_unique<juce::XmlElement> (tagName);

    for (int index = 0; index < FxChainParams::numSlots; ++index)
        writeSlot (*element->createNewChildElement (slotTag), chain, index);

    return element;
}

FxChainParams read (const juce::XmlElement* element)
{
    FxChainParams chain{};

    if (element == nullptr)
        return chain;

    for (const auto* slot : XmlValues::children (*element, slotTag))
    {
        if (!slot->hasAttribute ("index"))
            continue;

        // A fallback of -1 fails the range check below, which skips the slot. If two children
        // share an index, the later one wins.
        const auto index = XmlValues::integer (*slot, "index", -1);

        if (juce::isPositiveAndBelow (index, FxChainParams::numSlots))
            readSlot (*slot, chain, index);
    }

    return chain;
}

// A null element loads the default chain instead of leaving the current one in place.
void load (FxChain& chain, const juce::XmlElement* element)
{
    chain.load (read (element));
}
} // namespace FxChainXml
