/*
 * Draws the editor's buttons, combo boxes and rotary knobs with plain JUCE graphics calls and
 * picks the typeface for their text. JUCE calls the overrides while it paints or lays out a
 * component; the helpers above the class methods do the shared geometry and strokes. The font
 * overrides go through withPreferredTypeface, which reads a family name looked up once and kept in
 * a function-local static. The drawing methods keep no state between calls: each picture follows
 * from the arguments, the component and the palette.
 */
#include "ThudcraftLookAndFeel.h"

#include "Palette.h"

namespace
{
constexpr float buttonCorner = 5.0f;
constexpr float drawableOnCorner = 6.0f;
constexpr float glowStep = 2.5f;
constexpr float maxFontHeight = 16.0f;

/** The installed family chosen once for the whole program. */
const juce::String& installedPreferredTypeface()
{
    // Initialised on the first call, so the system's fonts are listed once rather than at each
    // text draw; a family installed later is not noticed until the next start.
    static const juce::String name = ThudcraftLookAndFeel::preferredTypefaceName (juce::Font::findAllTypefaceNames());
    return name;
}

// Sizes are held at zero, so a component smaller than twice the inset gives an empty body, not a
// negative one. With inset 0.5 a 100 x 30 button gives 99 x 29 at (0.5, 0.5), and a one-unit
// outline centred on that edge fills exactly the outermost pixels.
juce::Rectangle<float> insetBody (int width, int height, float inset)
{
    return { inset, inset, std::max ((float) width - 2.0f * inset, 0.0f), std::max ((float) height - 2.0f * inset, 0.0f) };
}

// Angles are in radians, clockwise from twelve o'clock. The rounded caps reach half the thickness
// past both ends.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawOffButton (juce::Graphics& g, juce::Rectangle<float> body, bool highlighted, bool down)
{
    const auto fill = down ? Palette::panel : highlighted ? Palette::panelRaised.brighter (0.12f) : Palette::panelRaised;
    g.setColour (fill);
    g.fillRoundedRectangle (body, buttonCorner);
    g.setColour (Palette::textDim.withAlpha (0.28f));
    g.drawRoundedRectangle (body, buttonCorner, 1.0f);
}

/** Three rounded fills, the widest and faintest first, so the glow thickens towards the inside. */
void drawGlowingButton (juce::Graphics& g, juce::Rectangle<float> body, juce::Colour on)
{
    // Grow and alpha run 5 and 0.06, then 2.5 and 0.12, then 0 and 0.9. The corner radius grows by
    // the same amount, which keeps the three outlines evenly spaced round the corners.
    for (int n = 2; n >= 0; --n)
    {
        const auto grow = glowStep * (float) n;
        const juce::Rectangle<float> area (body.getX() - grow, body.getY() - grow, std::max (body.getWidth() + 2.0f * grow, 0.0f),
                                           std::max (body.getHeight() + 2.0f * grow, 0.0f));
        g.setColour (on.withAlpha (n > 0 ? 0.12f / (float) n : 0.9f));
        g.fillRoundedRectangle (area, buttonCorner + grow);
    }
}
} // namespace

// The base constructor has already filled in its own scheme, so these calls replace single entries
// of it. They are defaults: a colour set on a component itself still wins.
ThudcraftLookAndFeel::ThudcraftLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::text);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panelRaised);
    // The browsers' lists sit on the panel colour their rows are painted in.
    setColour (juce::ListBox::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::textDim.withAlpha (0.25f));
}

juce::String ThudcraftLookAndFeel::preferredTypefaceName (const juce::StringArray& installedFamilies)
{
    // The candidates' order decides, not that of the installed list: with "Helvetica Neue" and
    // "Segoe UI" installed the result is "Segoe UI". The match is case-sensitive.
    for (const auto* candidate : { "Inter", "Segoe UI", "Helvetica Neue" })
        if (installedFamilies.contains (candidate, false))
            return candidate;

    return {};
}

juce::Font ThudcraftLookAndFeel::withPreferredTypeface (juce::Font font)
{
    const auto& name = installedPreferredTypeface();

    // An empty name means no candidate was found; the font then keeps its own typeface.
    if (name.isNotEmpty())
        font.setTypefaceName (name);

    return font;
}

juce::Font ThudcraftLookAndFeel::getLabelFont (juce::Label& label)
{
    return withPreferredTypeface (label.getFont());
}

juce::Font ThudcraftLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Text takes 60 % of the button's height: 12 for a height of 20, and the cap of 16 from about
    // 27 upwards.
    return withPreferredTypeface (juce::Font (std::min ((float) buttonHeight * 0.6f, maxFontHeight)));
}

juce::Font ThudcraftLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return withPreferredTypeface (juce::Font (std::min ((float) box.getHeight() * 0.85f, maxFontHeight)));
}

// The colour JUCE passes in is ignored. Hover and press show only while the button is toggled off;
// toggled on, the look depends on its type alone.
void ThudcraftLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                                 bool down)
{
    const auto body = insetBody (button.getWidth(), button.getHeight(), 0.5f);
    // The two button classes look up their "on" colour under different ids, so the type must be
    // known before findColour is called.
    const auto drawable = dynamic_cast<juce::DrawableButton*> (&button) != nullptr;
    const auto on = button.findColour (drawable ? (int) juce::DrawableButton::backgroundOnColourId
                                                : (int) juce::TextButton::buttonOnColourId);

    if (!button.getToggleState())
        drawOffButton (g, body, highlighted, down);
    else if (drawable)
    {
        g.setColour (on);
        g.fillRoundedRectangle (body, drawableOnCorner);
    }
    else
        drawGlowingButton (g, body, on);
}

// The button rectangle JUCE passes is ignored; the arrow's place is worked out from the body
// instead.
void ThudcraftLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto body = insetBody (width, height, 1.0f);
    g.setColour (Palette::panelRaised.withAlpha (0.82f));
    g.fillRoundedRectangle (body, buttonCorner);
    g.setColour (Palette::textDim.withAlpha (box.isMouseOver (false) ? 0.55f : 0.3f));
    g.drawRoundedRectangle (body, buttonCorner, 1.0f);

    const auto w = body.getWidth(), h = body.getHeight();
    const auto side = std::min (w, h);
    // The arrow is centred in a square at the body's right end; the 1.0 is the body's inset. For a
    // 120 x 24 box the body is 118 x 22, so the square spans 97 to 119 and the arrow's centre is
    // (108, 12).
    const auto cx = (w + 1.0f - side) + side * 0.5f;
    const auto cy = h * 0.5f + 1.0f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.5f, cx + 4.0f, cy - 2.5f, cx, cy + 3.0f);
    g.setColour (Palette::textDim);
    g.fillPath (arrow);
}

void ThudcraftLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A margin of 3 on each side. A 66 x 66 knob gives radius 30, track 4.8 and arcRadius 26.6,
    // which keeps the track's outer edge one unit inside the radius.
    const auto bw = std::max ((float) width - 6.0f, 0.0f), bh = std::max ((float) height - 6.0f, 0.0f);
    const juce::Point<float> centre ((float) x + 3.0f + bw * 0.5f, (float) y + 3.0f + bh * 0.5f);
    const auto radius = std::min (bw, bh) * 0.5f;
    const auto track = std::max (radius * 0.16f, 2.0f);
    const auto arcRadius = radius - track * 0.5f - 1.0f;
    // sliderPos is the value's proportion from 0 to 1, so the angle moves linearly from the start
    // to the end angle.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    g.setColour (Palette::textDim.withAlpha (0.18f));
    strokeArc (g, centre, arcRadius, rotaryStartAngle, rotaryEndAngle, track);

    // Wide faint strokes under the solid one make the value arc glow. At the minimum the arc is
    // empty: a zero-length stroke would still leave a round cap.
    for (int n = 3; n >= 0 && angle != rotaryStartAngle; --n)
    {
        // The strokes narrow from 2.95 times the track width to the track width itself, with alpha
        // rising from about 0.05 to 0.95, so the solid arc must come last.
        g.setColour (fill.withAlpha (n > 0 ? 0.14f / (float) n : 0.95f));
        strokeArc (g, centre, arcRadius, rotaryStartAngle, angle, track + (float) n * track * 0.65f);
    }

    // The knob's face is smaller than the arc, leaving a ring between them; at 66 x 66 its radius
    // is about 19.9. The floor of 2 keeps the pointer length below from going negative.
    const auto body = std::max (arcRadius - track * 1.4f, 2.0f);
    g.setColour (Palette::panel);
    g.fillEllipse (centre.x - body, centre.y - body, 2.0f * body, 2.0f * body);
    g.setColour (Palette::textDim.withAlpha (0.25f));
    g.drawEllipse (centre.x - body, centre.y - body, 2.0f * body, 2.0f * body, 1.0f);

    g.setColour (fill);
    // Angle 0 points straight up and y grows downwards, hence sine for x and minus cosine for y.
    // This matches the arc's angles, so the pointer aims at the end of the value arc.
    const juce::Point<float> tip (centre.x + std::sin (angle) * (body - 2.0f), centre.y - std::cos (angle) * (body - 2.0f));
    g.drawLine ({ centre, tip }, 2.0f);
    g.fillEllipse (centre.x - 2.0f, centre.y - 2.0f, 4.0f, 4.0f);
}
