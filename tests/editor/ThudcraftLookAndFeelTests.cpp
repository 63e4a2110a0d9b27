/*
 * Checks the fonts, palette colours and drawing of the editor's look and feel without opening a
 * window. Font and colour rules are asked for directly. Drawing is checked by rendering a control
 * into an image through `snapshot` and reading its pixels, so those tests rely on the size given
 * to the control and on the palette background painted behind it. The typeface tests work with
 * whichever fonts the machine has.
 */
#include <gtest/gtest.h>

#include "editor/Palette.h"
#include "editor/ThudcraftLookAndFeel.h"

namespace
{
/** A component drawn on an opaque background with the look and feel, as the editor does. */
juce::Image snapshot (juce::Component& component, ThudcraftLookAndFeel& lookAndFeel, int width, int height)
{
    // Set before painting so that the component draws through this look and feel, and taken off
    // again below so that the component holds no reference to it afterwards. The caller can then
    // draw the same component again or destroy the two in either order.
    component.setLookAndFeel (&lookAndFeel);
    component.setBounds (0, 0, width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The opaque base lets a test recognise pixels the control left alone: they equal
    // `Palette::background` exactly.
    g.fillAll (Palette::background);
    component.paintEntireComponent (g, true);
    component.setLookAndFeel (nullptr);
    return image;
}

TEST (ThudcraftLookAndFeel, FontHeightsFollowTheControlUpToTheCap)
{
    ThudcraftLookAndFeel lookAndFeel;
    juce::TextButton button;
    // 12 of 20 pixels is a share of 0.6. The same share of 40 would be 24, so the 16 shows the
    // cap.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 12.0f);

    juce::ComboBox box;
    box.setSize (100, 20);
    // The combo box takes a larger share: 8.5 of 10 is 0.85, which would make 17 of a height of 20
    // and is capped at 16.
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 16.0f);
    box.setSize (100, 10);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 8.5f);

    juce::Label label;
    // A height and style unlike the other expectations, to show that a label keeps its own font.
    label.setFont (juce::Font (9.0f, juce::Font::bold));
    const auto labelFont = lookAndFeel.getLabelFont (label);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 9.0f);
    EXPECT_TRUE (labelFont.isBold());
}

TEST (ThudcraftLookAndFeel, PrefersInterThenSegoeThenHelveticaByExactName)
{
    struct Case
    {
        juce::StringArray installed;
        juce::String chosen;
    };
    // The first list has Inter in second place, so preference decides and not the order of
    // installation. The lower-case names must not match, and no match gives an empty name.
    const Case cases[] = {
        { { "DejaVu Sans", "Inter", "Segoe UI" }, "Inter" },
        { { "Helvetica Neue", "Segoe UI" }, "Segoe UI" },
        { { "Helvetica Neue" }, "Helvetica Neue" },
        { { "inter", "segoe ui", "DejaVu Sans" }, {} },
        { {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ThudcraftLookAndFeel::preferredTypefaceName (c.installed), c.chosen) << c.installed.joinIntoString (", ");
}

TEST (ThudcraftLookAndFeel, ThePreferredTypefaceIsTheOneInstalled)
{
    // Derived from the machine's own font list, so the test holds whether or not a preferred font
    // is installed.
    const auto expected = ThudcraftLookAndFeel::preferredTypefaceName (juce::Font::findAllTypefaceNames());
    const auto font = ThudcraftLookAndFeel::withPreferredTypeface (juce::Font (12.0f));

    if (expected.isEmpty())
        EXPECT_EQ (font.getTypefaceName(), juce::Font (12.0f).getTypefaceName());
    else
        EXPECT_EQ (font.getTypefaceName(), expected);
}

TEST (ThudcraftLookAndFeel, SetsThePaletteColours)
{
    ThudcraftLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), Palette::background);
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), Palette::text);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), Palette::panelRaised);
    // 64 of 255 is about a quarter opacity, so the highlight lets the menu's background show
    // through.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getAlpha(), 64);
}

TEST (ThudcraftLookAndFeel, ToggledButtonsFillFlatOrGlowInTheirOnColour)
{
    ThudcraftLookAndFeel lookAndFeel;
    const juce::Colour green (0xff10b981);

    juce::DrawableButton drawable ("RANDOM", juce::DrawableButton::ImageOnButtonBackground);
    drawable.setColour (juce::DrawableButton::backgroundOnColourId, green);
    drawable.setToggleState (true, juce::dontSendNotification);
    const auto flat = snapshot (drawable, lookAndFeel, 80, 40);
    // The middle of the top edge, two pixels down, where an outline or a blended fill would change
    // the exact colour.
    EXPECT_EQ (flat.getPixelAt (40, 2), green);              // no outline along the edge
    EXPECT_EQ (flat.getPixelAt (0, 0), Palette::background); // the corner is rounded off

    juce::TextButton text ("FX");
    text.setColour (juce::TextButton::buttonOnColourId, green);
    text.setToggleState (true, juce::dontSendNotification);
    const auto glow = snapshot (text, lookAndFeel, 48, 32);
    // Inside, the 0.9 fill lies over the two faint ones; nothing is fully opaque green.
    const auto inside = glow.getPixelAt (24, 4);
    EXPECT_NE (inside, green);
    // Green's own green value is 0xb9, or 185, so 155 to 215 passes: close to the on colour, yet
    // with room for the blending.
    EXPECT_NEAR (inside.getGreen(), green.getGreen(), 30);

    text.setToggleState (false, juce::dontSendNotification);
    const auto off = snapshot (text, lookAndFeel, 48, 32);
    EXPECT_EQ (off.getPixelAt (24, 16).getRed(), Palette::panelRaised.getRed());
}

TEST (ThudcraftLookAndFeel, AKnobAtItsMinimumHasNoValueArc)
{
    ThudcraftLookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setColour (juce::Slider::rotarySliderFillColourId, Palette::layer[0]);
    knob.setRange (0.0, 1.0);

    // The arc's top point, where a value of one half would draw it.
    const auto countLayerRed = [&] (double value)
    {
        // The range is 0 to 1, so the value is also the share of the knob's travel. The same knob
        // is drawn each time, so a difference in the count comes from the value.
        knob.setValue (value, juce::dontSendNotification);
        const auto image = snapshot (knob, lookAndFeel, 60, 60);
        int count = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (const auto p = image.getPixelAt (x, y); p.getRed() > 200 && p.getGreen() < 120 && p.getBlue() < 80)
                    ++count;
        return count;
    };

    const auto atMinimum = countLayerRed (0.0);
    const auto atHalf = countLayerRed (0.5);
    const auto atMaximum = countLayerRed (1.0);
    EXPECT_GT (atMinimum, 0); // the pointer and the centre dot
    // The margin of 50 pixels is for the arc itself: a pointer that merely turned would change the
    // count by a few edge pixels.
    EXPECT_GT (atHalf, atMinimum + 50);
    EXPECT_GT (atMaximum, atHalf + 50);
}
} // namespace
