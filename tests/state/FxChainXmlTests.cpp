#include <gtest/gtest.h>

#include "effects/EffectParamInfo.h"
#include "state/FxChainXml.h"

namespace
{
// A chain as the state document held it before its parameters had names: every slot stores six
// numbers by index, p0..p5, whatever its type uses. Slot 0 a compressor with its ratio and
// make-up turned, slot 2 a band-pass filter at the default resonance (the float nearest 0.707),
// slot 3 a disabled delay at half mix, slots 1 and 4 empty.
constexpr const char* chainWrittenBefore =
    R"(<FxChain>)"
    R"(<Slot index="0" type="4" enabled="1" mix="1.0" p0="-18.0" p1="8.0" p2="5.0" p3="120.0" p4="3.5" p5="0.0"/>)"
    R"(<Slot index="1" type="0" enabled="0" mix="0.0" p0="0.0" p1="0.0" p2="0.0" p3="0.0" p4="0.0" p5="0.0"/>)"
    R"(<Slot index="2" type="2" enabled="1" mix="1.0" p0="1.0" p1="1000.0" p2="0.7070000171661377" p3="0.0" p4="0.0" p5="0.0"/>)"
    R"(<Slot index="3" type="6" enabled="0" mix="0.5" p0="250.0" p1="30.0" p2="0.0" p3="0.0" p4="0.0" p5="0.0"/>)"
    R"(<Slot index="4" type="0" enabled="0" mix="0.0" p0="0.0" p1="0.0" p2="0.0" p3="0.0" p4="0.0" p5="0.0"/>)"
    R"(</FxChain>)";

/** The same chain made through the named parameters, starting from each type's defaults. */
FxChainParams chainMadeByName()
{
    FxChain chain;
    chain.setSlotType (0, compressorEffect);
    chain.setSlotParameter (0, CompressorParam::ratio, 8.0f);
    chain.setSlotParameter (0, CompressorParam::makeupDb, 3.5f);
    chain.setSlotType (2, filterEffect);
    chain.setSlotParameter (2, FilterParam::type, (float) bandpassResponse);
    chain.setSlotType (3, delayEffect);
    chain.setSlotEnabled (3, false);
    chain.setSlotMix (3, 0.5f);
    return chain.getStaging();
}

TEST (FxChainXml, AChainWrittenBeforeReadsToTheSameValues)
{
    const auto stored = juce::parseXML (chainWrittenBefore);
    ASSERT_NE (stored, nullptr);
    const auto chain = FxChainXml::read (stored.get());

    EXPECT_EQ (chain.types, (std::array<int32_t, 5>{ compressorEffect, emptyEffect, filterEffect, delayEffect, emptyEffect }));
    EXPECT_EQ (chain.enabled, (std::array<bool, 5>{ true, false, true, false, false }));
    EXPECT_EQ (chain.mix, (std::array<float, 5>{ 1.0f, 0.0f, 1.0f, 0.5f, 0.0f }));
    EXPECT_EQ (chain.params[0], (std::array<float, 6>{ -18.0f, 8.0f, 5.0f, 120.0f, 3.5f, 0.0f }));
    EXPECT_EQ (chain.params[2], (std::array<float, 6>{ 1.0f, 1000.0f, 0.707f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (chain.params[3], (std::array<float, 6>{ 250.0f, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f }));

    EXPECT_EQ (chain, chainMadeByName()) << "named parameters land at the stored indices";
}

TEST (FxChainXml, AChainIsWrittenAsBefore)
{
    const auto written = FxChainXml::write (chainMadeByName(), "FxChain");
    const auto before = juce::parseXML (chainWrittenBefore);
    ASSERT_NE (before, nullptr);

    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    EXPECT_EQ (written->toString (format), before->toString (format));
}
} // namespace
