#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <BinaryData.h>

#include "editor/Palette.h"
#include "editor/SplashOverlay.h"

namespace
{
/** A white stand-in for the editor, so that what the overlay lets through is easy to tell. */
struct WhiteEditor final : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

/** The overlay laid over the whole of an editor of the given size, as the editor lays it. */
struct SplashOverEditor
{
    SplashOverEditor (int width, int height)
    {
        editor.setSize (width, height);
        editor.setVisible (true);
        editor.addAndMakeVisible (splash);
        splash.setBounds (editor.getLocalBounds());
    }

    juce::Image snapshot() { return editor.createComponentSnapshot (editor.getLocalBounds()); }

    WhiteEditor editor;
    SplashOverlay splash;
};

/** Where the picture should land: a circle of 0.55 of the shorter side, centred. */
struct PictureCircle
{
    PictureCircle (int width, int height) :
        centre ((float) width / 2.0f, (float) height / 2.0f), radius ((float) std::min (width, height) * 0.55f / 2.0f)
    {
    }

    /** The picture pixel shown at the centre of an editor pixel. */
    [[nodiscard]] juce::Point<int> picturePixelAt (int x, int y, const juce::Image& picture) const
    {
        const auto scale = (float) picture.getWidth() / (2.0f * radius);
        const auto offset = (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - centre) * scale;
        return { (int) std::floor ((float) picture.getWidth() / 2.0f + offset.x),
                 (int) std::floor ((float) picture.getHeight() / 2.0f + offset.y) };
    }

    juce::Point<float> centre;
    float radius;
};

juce::Image splashPicture()
{
    return juce::ImageCache::getFromMemory (BinaryData::Thudcraft_Splash_png, BinaryData::Thudcraft_Splash_pngSize);
}

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max (
        { std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

/** True where the picture is one colour for a few pixels around, so that resampling it to the
    editor's scale cannot change the colour shown there. */
bool isFlatAround (const juce::Image& picture, juce::Point<int> pixel)
{
    constexpr int reach = 4;
    constexpr int tolerance = 3;

    if (!picture.getBounds().reduced (reach).contains (pixel))
        return false;

    const auto middle = picture.getPixelAt (pixel.x, pixel.y);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (largestChannelDifference (picture.getPixelAt (pixel.x + dx, pixel.y + dy), middle) > tolerance
                || picture.getPixelAt (pixel.x + dx, pixel.y + dy).getAlpha() != middle.getAlpha())
                return false;

    return true;
}

/** Counts the pixels that differ from what was expected and describes the first of them. */
struct Mismatches
{
    void check (juce::Colour shown, juce::Colour expected, int tolerance, int x, int y)
    {
        if (largestChannelDifference (shown, expected) <= tolerance)
            return;

        if (count++ == 0)
            first = "first at " + juce::String (x) + ", " + juce::String (y) + ": " + shown.toDisplayString (false)
                    + " instead of " + expected.toDisplayString (false);
    }

    int count = 0;
    juce::String first;
};

/** Checks a snapshot of the editor against the darkening and the picture at a fade alpha:
    outside the circle the editor under the darkening, inside it the picture at that alpha over
    them both, wherever the picture is flat. Pixels near the circle's rim are antialiasing. */
void expectSplashDrawnAt (const juce::Image& snapshot, float alpha)
{
    constexpr int gridStep = 5;
    constexpr float rimWidth = 2.0f;
    // The renderer and Colour::overlaidWith both blend with integer shifts and may each round a
    // level or so apart; one fade step moves the darkening over white by a dozen levels.
    constexpr int darkeningTolerance = 3;
    constexpr int pictureTolerance = 4;

    const auto picture = splashPicture();
    ASSERT_TRUE (picture.isValid());
    const PictureCircle circle (snapshot.getWidth(), snapshot.getHeight());
    const auto darkened = juce::Colours::white.overlaidWith (Palette::background.withAlpha (alpha));

    Mismatches outside, inside;
    int checkedInside = 0;

    for (int y = 0; y < snapshot.getHeight(); y += gridStep)
    {
        for (int x = 0; x < snapshot.getWidth(); x += gridStep)
        {
            const auto shown = snapshot.getPixelAt (x, y);
            const auto distance = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (circle.centre);
            const auto picturePixel = circle.picturePixelAt (x, y, picture);

            if (distance > circle.radius + rimWidth)
            {
                outside.check (shown, darkened, darkeningTolerance, x, y);
            }
            else if (distance < circle.radius - rimWidth && isFlatAround (picture, picturePixel))
            {
                ++checkedInside;
                const auto pictureColour = picture.getPixelAt (picturePixel.x, picturePixel.y).withMultipliedAlpha (alpha);
                inside.check (shown, darkened.overlaidWith (pictureColour), pictureTolerance, x, y);
            }
        }
    }

    EXPECT_EQ (outside.count, 0) << outside.first;
    EXPECT_EQ (inside.count, 0) << inside.first;
    // Most of the circle is flat enough to check; far fewer would mean the check saw nothing.
    EXPECT_GT (checkedInside, 0.5 * juce::MathConstants<float>::pi * circle.radius * circle.radius / (gridStep * gridStep));
}

TEST (SplashOverlay, ShowsThePictureInACentredCircleOverTheDarkenedEditorAtAnySize)
{
    struct Size
    {
        int width;
        int height;
    };
    // The design size, the 75 % and 125 % window scales, and a wide and a tall editor.
    const std::vector<Size> sizes{ { 1200, 1136 }, { 900, 852 }, { 1500, 1420 }, { 1200, 500 }, { 400, 900 } };

    for (const auto size : sizes)
    {
        SCOPED_TRACE (std::to_string (size.width) + " x " + std::to_string (size.height));
        SplashOverEditor fixture (size.width, size.height);
        expectSplashDrawnAt (fixture.snapshot(), 1.0f);
    }
}

TEST (SplashOverlay, HoldsThreeSecondsThenFadesOutInTwentySixteenMillisecondStepsAndHides)
{
    SplashOverEditor fixture (600, 568);
    auto& splash = fixture.splash;

    EXPECT_TRUE (splash.isVisible());
    EXPECT_TRUE (splash.isTimerRunning());
    EXPECT_EQ (splash.getTimerInterval(), 3000);
    EXPECT_EQ (splash.getFadeAlpha(), 1.0f);

    splash.timerCallback();
    EXPECT_EQ (splash.getTimerInterval(), 16);
    EXPECT_EQ (splash.getFadeAlpha(), 1.0f) << "the end of the hold is not yet a fade step";

    for (int step = 1; step <= 20; ++step)
    {
        SCOPED_TRACE ("fade step " + std::to_string (step));
        splash.timerCallback();

        const auto stillFading = step < 20;
        EXPECT_NEAR (splash.getFadeAlpha(), 1.0f - 0.05f * (float) step, 1.0e-5f);
        EXPECT_EQ (splash.isVisible(), stillFading);
        EXPECT_EQ (splash.isTimerRunning(), stillFading);
        if (stillFading)
        {
            EXPECT_EQ (splash.getTimerInterval(), 16);
        }
    }

    EXPECT_EQ (splash.getFadeAlpha(), 0.0f);
}

TEST (SplashOverlay, DarkeningAndPictureFadeTogether)
{
    const std::vector<int> fadeSteps{ 4, 10, 19 };

    for (const auto steps : fadeSteps)
    {
        SCOPED_TRACE ("after " + std::to_string (steps) + " fade steps");
        SplashOverEditor fixture (600, 568);
        for (int call = 0; call <= steps; ++call)
            fixture.splash.timerCallback();

        ASSERT_TRUE (fixture.splash.isVisible());
        expectSplashDrawnAt (fixture.snapshot(), 1.0f - 0.05f * (float) steps);
    }
}

TEST (SplashOverlay, LetsEveryClickThroughToTheEditorUnderneath)
{
    SplashOverEditor fixture (1200, 1136);
    juce::TextButton control ("FX");
    fixture.editor.addAndMakeVisible (control);
    control.setBounds (596, 14, 48, 32);
    fixture.splash.toFront (false);
    ASSERT_EQ (fixture.editor.getIndexOfChildComponent (&fixture.splash), 1);

    bool clicksOnOverlay = true;
    bool clicksOnChildren = true;
    fixture.splash.getInterceptsMouseClicks (clicksOnOverlay, clicksOnChildren);
    EXPECT_FALSE (clicksOnOverlay);
    EXPECT_FALSE (clicksOnChildren);

    // Over the control the click finds the control; elsewhere, even over the picture, the editor.
    EXPECT_EQ (fixture.editor.getComponentAt (juce::Point<int> (620, 30)), &control);
    EXPECT_EQ (fixture.editor.getComponentAt (juce::Point<int> (600, 568)), &fixture.editor);
    EXPECT_EQ (fixture.editor.getComponentAt (juce::Point<int> (5, 5)), &fixture.editor);
}
} // namespace
