#pragma once

#include <juce_graphics/juce_graphics.h>

/** The window scale's limits and the scale a window first opens at on a display: plain
    arithmetic, apart from the editor, so that a table of screens can check it.

    The limits: at 50 % the window is 600 x 568 (706 high with the master row), which fits a
    1366 x 768 laptop screen with its task bar even with the master row; the design's captions
    (9 units) are then 4.5 pixels high and its labels (12 units) 6, the edge of legibility. At
    200 % it is 2400 x 2272, the design as it looks at 100 % on a screen of twice the pixel
    density (a 4K or 5K screen without desktop scaling); larger fits no usual screen. */
namespace WindowScale
{
inline constexpr float minScale = 0.5f;
inline constexpr float maxScale = 2.0f;

/** The share of the usable area's height and width that the first size may take; the rest is
    left to the window's title bar and frame and to the host's own window around the editor. */
inline constexpr float firstSizeShare = 0.9f;

/** The scale held within minScale and maxScale; 1.0 when it is not a finite number. */
[[nodiscard]] float limit (float scale) noexcept;

/** The scale at which a window of the design size first opens on a display whose usable area
    (the display without task bars and docks) is usableArea: the remembered scale held within
    minScale and maxScale, reduced when needed so that the window takes at most 90 % of the
    area's height and width. It goes below minScale only on a display where even minScale would
    take more than that; then the window is as large as the area allows, never larger. An empty
    area (no display known) gives the held remembered scale. */
[[nodiscard]] float firstScale (float remembered, int designWidth, int designHeight, juce::Rectangle<int> usableArea) noexcept;
} // namespace WindowScale
