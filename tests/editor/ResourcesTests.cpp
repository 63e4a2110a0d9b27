/*
 * Decodes the pictures embedded in the program and checks their size, transparency and colours
 * pixel by pixel. A small table pairs each picture's bytes with the size it must have, and the
 * tests load from that table through JUCE's image cache. The colours are compared with the
 * editor's palette, so changing a palette colour means the pictures have to change too.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Palette.h"

namespace
{
// Points at embedded bytes without owning them, so copying an entry copies no picture data. The
// width and height are the expected values, not ones read from the data.
struct EmbeddedImage
{
    const char* name;
    const char* data;
    int dataSize;
    int width;
    int height;
};

const EmbeddedImage logo{ "Thudcraft_LogoText_png", BinaryData::Thudcraft_LogoText_png, BinaryData::Thudcraft_LogoText_pngSize,
                          200, 67 };
const EmbeddedImage splash{ "Thudcraft_Splash_png", BinaryData::Thudcraft_Splash_png, BinaryData::Thudcraft_Splash_pngSize, 1254,
                            1254 };
// The dice icon is twice as wide as the others, so the tests take sizes from the entry instead of
// assuming a square.
const std::array<EmbeddedImage, 4> icons{ {
    { "Icon_Loop_png", BinaryData::Icon_Loop_png, BinaryData::Icon_Loop_pngSize, 128, 128 },
    { "Icon_Settings_png", BinaryData::Icon_Settings_png, BinaryData::Icon_Settings_pngSize, 128, 128 },
    { "Icon_Lock_png", BinaryData::Icon_Lock_png, BinaryData::Icon_Lock_pngSize, 128, 128 },
    { "Icon_Dice_png", BinaryData::Icon_Dice_png, BinaryData::Icon_Dice_pngSize, 256, 128 },
} };

// Data that cannot be decoded gives an invalid image, not an error, so callers check isValid()
// first. Repeated loads of the same bytes can share one cached image; the tests only read it.
juce::Image load (const EmbeddedImage& embedded)
{
    return juce::ImageCache::getFromMemory (embedded.data, embedded.dataSize);
}

// JUCE answers a transparent colour for positions outside an image, so an empty image would pass
// here; callers check for a valid image beforehand.
bool isTransparentAtEveryCorner (const juce::Image& image)
{
    const auto right = image.getWidth() - 1;
    const auto bottom = image.getHeight() - 1;
    return image.getPixelAt (0, 0).getAlpha() == 0 && image.getPixelAt (right, 0).getAlpha() == 0
           && image.getPixelAt (0, bottom).getAlpha() == 0 && image.getPixelAt (right, bottom).getAlpha() == 0;
}

// Alpha is left out of the comparison. The channels are bytes, but the subtraction is done in int,
// so a negative difference does not wrap: with a tolerance of 3, an expected 200 accepts 197 to
// 203.
bool isCloseTo (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// The comparison is exact and includes alpha, so a pixel of the right hue but with different cover
// does not count.
bool containsOpaque (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;

    return false;
}

TEST (Resources, EveryImageLoadsAtItsSizeWithAnAlphaChannel)
{
    std::vector<EmbeddedImage> all{ logo, splash };
    all.insert (all.end(), icons.begin(), icons.end());

    for (const auto& embedded : all)
    {
        SCOPED_TRACE (embedded.name);
        const auto image = load (embedded);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), embedded.width);
        EXPECT_EQ (image.getHeight(), embedded.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST (Resources, IconsAreLightStrokesOnATransparentGroundAndMakeButtonDrawables)
{
    // A stroke a few percent of the area wide stays readable when the icon is shrunk onto a
    // 40-pixel button; edge pixels below half cover are antialiasing and may drift in colour.
    constexpr double minimumSolidShare = 0.05;
    constexpr int colourTolerance = 3;

    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);
        const auto image = load (icon);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (isTransparentAtEveryCorner (image));

        int solidPixels = 0;
        int offColourPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Fully opaque pixels measure how much stroke there is, while the colour check
                // below also takes in edge pixels from half cover upwards.
                solidPixels += pixel.getAlpha() == 255 ? 1 : 0;
                offColourPixels += pixel.getAlpha() >= 128 && !isCloseTo (pixel, Palette::accent, colourTolerance) ? 1 : 0;
            }
        }

        // For a 128 x 128 icon the limit is 819.2, so at least 820 solid pixels; for the 256 x 128
        // one it is 1638.4.
        EXPECT_GE (solidPixels, minimumSolidShare * image.getWidth() * image.getHeight());
        EXPECT_EQ (offColourPixels, 0);

        // Decodes the bytes a second time through the Drawable route, which returns null for data
        // it cannot use; the drawable must keep one unit per pixel.
        const auto drawable = juce::Drawable::createFromImageData (icon.data, (size_t) icon.dataSize);
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, (float) icon.width, (float) icon.height));
    }
}

TEST (Resources, LogoShowsLightLettersAndEveryLayerColourOnATransparentGround)
{
    const auto image = load (logo);
    ASSERT_TRUE (image.isValid());
    EXPECT_TRUE (isTransparentAtEveryCorner (image));
    EXPECT_TRUE (containsOpaque (image, Palette::text));
    EXPECT_TRUE (containsOpaque (image, Palette::accent));

    // One exact pixel of each layer's colour is enough, wherever it lies in the logo.
    for (size_t layer = 0; layer < Palette::layer.size(); ++layer)
    {
        SCOPED_TRACE ("layer " + std::to_string (layer));
        EXPECT_TRUE (containsOpaque (image, Palette::layer[layer]));
    }
}

TEST (Resources, SplashIsARoundPictureFillingItsSquare)
{
    // The editor shows the splash clipped to the circle inscribed in the square; the picture
    // must cover all of that circle, and leaves the corners clear. Pixels within a few pixels
    // of the rim are antialiasing.
    constexpr float rimWidth = 3.0f;

    const auto image = load (splash);
    ASSERT_TRUE (image.isValid());
    // The width of 1254 gives a radius of 627: pixels nearer than 624 must be opaque, those beyond
    // 630 clear, and the ring between is not judged. The pixel checked last, at x = 8, lies about
    // 618.5 from the centre and so within the opaque part.
    const auto radius = (float) image.getWidth() / 2.0f;

    int holesInside = 0;
    int coveredOutside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Measures from the pixel's centre. Without the half, the distances would be lopsided,
            // as the circle's centre at 627 falls on the border between two pixels.
            const auto distance = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ radius, radius });
            const auto alpha = image.getPixelAt (x, y).getAlpha();
            holesInside += distance < radius - rimWidth && alpha != 255 ? 1 : 0;
            coveredOutside += distance > radius + rimWidth && alpha != 0 ? 1 : 0;
        }
    }

    EXPECT_EQ (holesInside, 0);
    EXPECT_EQ (coveredOutside, 0);

    // Its rim is the editor's background, so the circle melts into the darkened editor.
    EXPECT_EQ (image.getPixelAt (8, image.getHeight() / 2), Palette::background);
}
} // namespace
