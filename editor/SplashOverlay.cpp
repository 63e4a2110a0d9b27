/*
 * Draws a dimmed backdrop with a round picture on it and runs the whole sequence from one timer:
 * the first tick ends the hold and restarts the timer at the shorter fade interval, later ticks
 * lower the alpha that both painting methods read, and the last one stops the timer and hides the
 * component.
 */
#include "SplashOverlay.h"

#include <algorithm>

#include <BinaryData.h>

#include "Palette.h"

SplashOverlay::SplashOverlay() :
    image (juce::ImageCache::getFromMemory (BinaryData::Thudcraft_Splash_png, BinaryData::Thudcraft_Splash_pngSize))
{
    setInterceptsMouseClicks (false, false);
    startTimer (holdMs);
}

void SplashOverlay::timerCallback()
{
    if (holding)
    {
        holding = false;
        startTimer (fadeStepMs);
        return;
    }

    fadeOneStep();
}

void SplashOverlay::fadeOneStep()
{
    // The clamp stops a step that overshoots from giving a negative alpha.
    alpha = std::max (alpha - fadeStep, 0.0f);
    repaint();

    if (alpha <= 0.0f)
    {
        stopTimer();
        setVisible (false);
    }
}

void SplashOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background.withAlpha (alpha));

    if (image.isValid())
        paintPicture (g);
}

void SplashOverlay::paintPicture (juce::Graphics& g) const
{
    const auto square = pictureSquare();
    juce::Path circle;
    circle.addEllipse (square);

    const juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (circle);
    g.setOpacity (alpha);

    if (!g.isClipEmpty())
        g.drawImage (image, square, juce::RectanglePlacement::centred);
}

juce::Rectangle<float> SplashOverlay::pictureSquare() const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto side = std::min (width, height) * pictureDiameterShare;
    // An overlay of 1000 x 600 gives a side of 330 at (335, 135).
    return { width / 2.0f - side / 2.0f, height / 2.0f - side / 2.0f, side, side };
}
