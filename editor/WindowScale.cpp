#include "WindowScale.h"

#include <cmath>

namespace WindowScale
{
namespace
{
/** The largest scale at which designWidth x designHeight fits into width x height. */
float scaleToFit (float width, float height, int designWidth, int designHeight) noexcept
{
    return juce::jmin (width / (float) designWidth, height / (float) designHeight);
}
} // namespace

float limit (float scale) noexcept
{
    return std::isfinite (scale) ? juce::jlimit (minScale, maxScale, scale) : 1.0f;
}

float firstScale (float remembered, int designWidth, int designHeight, juce::Rectangle<int> usableArea) noexcept
{
    const auto scale = limit (remembered);

    if (usableArea.isEmpty() || designWidth <= 0 || designHeight <= 0)
        return scale;

    // Whole pixels, so that the rounded window size stays within the share.
    const auto shareWidth = std::floor ((float) usableArea.getWidth() * firstSizeShare);
    const auto shareHeight = std::floor ((float) usableArea.getHeight() * firstSizeShare);
    const auto withinShare = scaleToFit (shareWidth, shareHeight, designWidth, designHeight);

    if (scale <= withinShare)
        return scale;

    if (withinShare >= minScale)
        return withinShare;

    // A display too small for the smallest scale within the share: the smallest scale when the
    // area holds it, otherwise the whole area.
    const auto wholeArea = scaleToFit ((float) usableArea.getWidth(), (float) usableArea.getHeight(), designWidth, designHeight);
    return juce::jmin (minScale, wholeArea);
}
} // namespace WindowScale
