#pragma once

#include <algorithm>
#include <array>
#include <cmath>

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

/** The contrast ratio of two colours, from 1 (the same) to 21 (black on white), as the web's
    accessibility guidelines define it. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 value)
        {
            const auto v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** White or the dark background, whichever reads better on a fill: the text of a switch that is on. */
inline juce::Colour textOn (juce::Colour fill)
{
    return contrastRatio (fill, text) >= contrastRatio (fill, background) ? text : background;
}
} // namespace Palette
