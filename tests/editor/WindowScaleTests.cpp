/*
 * Checks the scale at which the editor's window first opens and the limits on that scale. A table
 * covers typical screens, remembered scales and the case of no display, and a sweep over screen
 * heights looks for rounding errors between them. Both turn the scale back into whole pixels,
 * since a window one pixel too large would break the rule even when the scale looks right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/WindowScale.h"

namespace
{
constexpr int designWidth = 1200;
constexpr int designHeight = 1136;
// The master row makes the design 276 pixels taller, so the same screen gives a smaller scale.
constexpr int designHeightWithMasterRow = 1412;

// One screen and the scale expected on it. Where the screen decides, `expected` is a whole number
// of pixels divided by the design size, because the 90 % share is rounded down first. The position
// of `usableArea` must not matter, as the screen at x = 1920 shows.
struct FitCase
{
    const char* screen;
    float remembered;
    int designHeight;
    juce::Rectangle<int> usableArea;
    float expected;
};

TEST (WindowScale, FirstScaleFitsTheUsableAreaOfTheScreen)
{
    // Usable areas as the displays report them: the screen less its task bar (40 pixels here).
    const FitCase cases[] = {
        // 90 % of 1040 is 936: the window opens at 936 / 1136, 989 x 936.
        { "1920x1080, task bar", 1.0f, designHeight, { 0, 0, 1920, 1040 }, 936.0f / 1136.0f },
        { "1920x1080, no task bar (Xvfb)", 1.0f, designHeight, { 0, 0, 1920, 1080 }, 972.0f / 1136.0f },
        { "1920x1080, remembered 75 %", 0.75f, designHeight, { 0, 0, 1920, 1040 }, 0.75f },
        { "1920x1080, remembered 200 %", 2.0f, designHeight, { 0, 0, 1920, 1040 }, 936.0f / 1136.0f },
        { "1920x1080, master row", 1.0f, designHeightWithMasterRow, { 0, 0, 1920, 1040 }, 936.0f / 1412.0f },
        // 90 % of 728 is 655.2, so 655 whole pixels.
        { "1366x768, task bar", 1.0f, designHeight, { 0, 0, 1366, 728 }, 655.0f / 1136.0f },
        { "1366x768 right of a 1920 screen", 1.0f, designHeight, { 1920, 0, 1366, 728 }, 655.0f / 1136.0f },
        { "1280x1024", 1.0f, designHeight, { 0, 0, 1280, 1024 }, 921.0f / 1136.0f },
        { "1600x1300 (the CI sessions' screen)", 1.0f, designHeight, { 0, 0, 1600, 1300 }, 1.0f },
        { "2560x1440, remembered 100 %", 1.0f, designHeight, { 0, 0, 2560, 1400 }, 1.0f },
        { "2560x1440, remembered 150 %", 1.5f, designHeight, { 0, 0, 2560, 1400 }, 1260.0f / 1136.0f },
        { "3840x2160, remembered 75 %", 0.75f, designHeight, { 0, 0, 3840, 2120 }, 0.75f },
        { "3840x2160, remembered 200 %", 2.0f, designHeight, { 0, 0, 3840, 2120 }, 1908.0f / 1136.0f },
        // A portrait screen: its width decides (90 % of 1080 is 972).
        { "1080x1920 portrait", 1.0f, designHeight, { 0, 0, 1080, 1880 }, 972.0f / 1200.0f },
        // Too small for 50 % within 90 %: 50 % as long as the area holds it, then the whole area.
        { "800x600", 1.0f, designHeight, { 0, 0, 800, 600 }, 0.5f },
        { "640x480", 1.0f, designHeight, { 0, 0, 640, 480 }, 480.0f / 1136.0f },
        // No display: the remembered scale within the limits.
        { "no display", 1.0f, designHeight, {}, 1.0f },
        { "no display, remembered 75 %", 0.75f, designHeight, {}, 0.75f },
        { "no display, remembered 30 %", 0.3f, designHeight, {}, 0.5f },
        { "no display, remembered 300 %", 3.0f, designHeight, {}, 2.0f },
        { "no display, remembered NaN", std::numeric_limits<float>::quiet_NaN(), designHeight, {}, 1.0f },
        { "1920x1080, remembered 30 %", 0.3f, designHeight, { 0, 0, 1920, 1040 }, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen);
        const auto scale = WindowScale::firstScale (c.remembered, designWidth, c.designHeight, c.usableArea);
        EXPECT_NEAR (scale, c.expected, 1.0e-6f);

        // Without a display there is no area to compare with, and the expected scale above is the
        // whole check.
        if (c.usableArea.isEmpty())
            continue;

        // The window, rounded to whole pixels as the editor sizes it, is never larger than the
        // area, and above 50 % it takes at most 90 % of it.
        const auto width = juce::roundToInt ((float) designWidth * scale);
        // At 655 / 1136 this gives back 655 for the height, and the width is 691.9, rounded to
        // 692.
        const auto height = juce::roundToInt ((float) c.designHeight * scale);
        EXPECT_LE (width, c.usableArea.getWidth());
        EXPECT_LE (height, c.usableArea.getHeight());
        // At 50 % or below, the window may take more than its share. On 800x600 it is 600 x 568,
        // although 90 % of the height is 540; on 640x480 it fills the full height.
        if (scale > WindowScale::minScale)
        {
            EXPECT_LE (height, (int) std::floor ((float) c.usableArea.getHeight() * 0.9f));
            EXPECT_LE (width, (int) std::floor ((float) c.usableArea.getWidth() * 0.9f));
        }
    }
}

TEST (WindowScale, EveryScreenHeightGetsAWindowWithinNinetyPercent)
{
    // Each height in turn, since rounding the share down and the window to the nearest pixel could
    // disagree at a few of them.
    for (int height = 300; height <= 3000; ++height)
    {
        SCOPED_TRACE (height);
        // Four times as wide as high, so the height decides throughout.
        const juce::Rectangle<int> area (0, 0, 4 * height, height);
        const auto scale = WindowScale::firstScale (1.0f, designWidth, designHeight, area);
        const auto windowHeight = juce::roundToInt ((float) designHeight * scale);

        // The remembered scale of 1 is a ceiling: a large screen does not enlarge the window
        // beyond it.
        EXPECT_LE (scale, 1.0f);
        EXPECT_LE (windowHeight, height);
        // Between the two limits the window must use its share to the pixel. That holds from 633,
        // where the share is 569 pixels and just above half of 1136, to 1262, where it is 1135.
        // From 1263 on the scale is 1.
        if (scale > WindowScale::minScale && scale < 1.0f)
        {
            EXPECT_EQ (windowHeight, (int) std::floor ((float) height * 0.9f)) << "as large as the share allows";
        }
    }
}

TEST (WindowScale, LimitHoldsTheScaleWithinFiftyAndTwoHundredPercent)
{
    EXPECT_EQ (WindowScale::limit (0.75f), 0.75f);
    EXPECT_EQ (WindowScale::limit (0.1f), 0.5f);
    EXPECT_EQ (WindowScale::limit (4.0f), 2.0f);
    // A plain clamp would turn infinity into 2. Values that are not finite give the default of 1
    // instead, so a damaged remembered scale cannot pick an extreme size.
    EXPECT_EQ (WindowScale::limit (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (WindowScale::limit (std::numeric_limits<float>::quiet_NaN()), 1.0f);
}
} // namespace
