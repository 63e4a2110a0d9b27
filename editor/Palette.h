#pragma once

#include <array>

#include <juce_graphics/juce_graphics.h>

/** The editor's fixed colours. */
namespace Palette
{
inline const juce::Colour background{ 0xff0f1117 };
inline const juce::Colour text{ 0xffffffff };
inline const juce::Colour panel{ 0xff131620 };
inline const juce::Colour textDim{ 0xff94a3b8 };
inline const std::array<juce::Colour, 5> layer{ juce::Colour (0xffff3b00), juce::Colour (0xffffaa00), juce::Colour (0xff00e599),
                                                juce::Colour (0xff00b4d8), juce::Colour (0xff9d4ede) };
inline const juce::Colour accent{ 0xffe2e8f0 };
inline const juce::Colour panelRaised{ 0xff181b26 };
inline const juce::Colour failure{ 0xffff4500 };
} // namespace Palette
