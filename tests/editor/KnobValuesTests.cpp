/*
 * Checks the text side of the knobs and two mouse habits. The first test sends values through
 * KnobValues in both directions, from number to text and from typed text back to number, using the
 * parameter table's entry for the unit and format. The second drives the pitch knob of a real
 * LayerRow with made-up mouse events and follows the result down to the layer's parameter.
 */
#include <gtest/gtest.h>

#include "editor/KnobValues.h"
#include "editor/LayerRow.h"

/** Knob values people can read and type: units, typed text with or without them, a double-click
    back to the default, and finer moves with Shift held. */
namespace
{
// The press position is always the knob's centre, so drags must start there. The modifiers are
// passed in because Shift has to be held on the press, the moves and the release alike.
juce::MouseEvent mouseAt (juce::Slider& knob, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &knob, &knob, now, knob.getLocalBounds().getCentre().toFloat(), now, 1, false);
}

TEST (KnobValues, WritesEachValueWithItsUnitAndReadsItBack)
{
    struct Case
    {
        const KickParamInfo& info;
        double value;
        const char* text;
        std::vector<const char*> typed; // other ways to type the same value
    };
    // Signed values show a plus above zero but none at zero. Pan is stored from -1 to 1 and
    // written in percent with a side: -0.5 becomes "L 50 %", and both "L50" and "-50" lead back to
    // -0.5, while 0 is "C".
    const Case cases[] = {
        { getKickParamInfo (LayerParamId::gainDb), -3.5, "-3.5 dB", { "-3.5", "-3.5dB", " -3.50 dB " } },
        { getKickParamInfo (LayerParamId::gainDb), 2.0, "+2.0 dB", { "2", "+2 dB" } },
        { getKickParamInfo (LayerParamId::pitch), -7.0, "-7.00 st", { "-7", "-7 st" } },
        { getKickParamInfo (LayerParamId::fine), 12.5, "+12.5 ct", { "12.5", "12.5 cents" } },
        { getKickParamInfo (LayerParamId::delayMs), 15.0, "15.0 ms", { "15", "15ms" } },
        { getKickParamInfo (LayerParamId::pan), -0.5, "L 50 %", { "L50", "l 50", "-50", "-50 %" } },
        { getKickParamInfo (LayerParamId::pan), 0.3, "R 30 %", { "R 30", "30" } },
        { getKickParamInfo (LayerParamId::pan), 0.0, "C", { "c", "0" } },
        { getKickParamInfo (MasterParamId::stretchRatio), 1.25, "1.25x", { "1.25" } },
        { getKickParamInfo (MasterParamId::pogoAmount), 0.05, "0.050", { "0.05" } },
        { getKickParamInfo (MasterParamId::volumeDb), 0.0, "0.0 dB", { "0" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (KnobValues::textFor (c.info, c.value), c.text);
        // Reading back divides or parses decimals, so a tiny tolerance is allowed where the text
        // above must match exactly.
        EXPECT_NEAR (KnobValues::valueFrom (c.info, c.text), c.value, 1.0e-9);
        for (const auto* typed : c.typed)
            EXPECT_NEAR (KnobValues::valueFrom (c.info, typed), c.value, 1.0e-9) << typed;
    }
}

TEST (KnobValues, DoubleClickResetsAndShiftDragsFinely)
{
    ThudcraftAudioProcessor processor;
    KickSession session (processor);
    LayerRow row (processor, session, 0);
    row.setBounds (0, 0, LayerRow::designWidth, LayerRow::designHeight);
    auto& pitch = dynamic_cast<juce::Slider&> (*row.findChildWithID ("pitchKnob"));
    const auto centre = pitch.getLocalBounds().getCentre().toFloat();

    // The same slow drag of 40 pixels, in steps of 2, with and without Shift.
    const auto drag = [&] (juce::ModifierKeys modifiers)
    {
        // Both drags start from 0, otherwise the second would begin where the first ended and the
        // distances could not be compared.
        pitch.setValue (0.0, juce::sendNotificationSync);
        pitch.mouseDown (mouseAt (pitch, centre, modifiers));
        for (float moved = 2.0f; moved <= 40.0f; moved += 2.0f)
            pitch.mouseDrag (mouseAt (pitch, centre.translated (0.0f, -moved), modifiers));
        pitch.mouseUp (mouseAt (pitch, centre.translated (0.0f, -40.0f), modifiers));
        return pitch.getValue();
    };

    const auto plain = drag ({});
    const auto fine = drag (juce::ModifierKeys::shiftModifier);
    EXPECT_GT (plain, 1.0);
    EXPECT_GT (fine, 0.0);
    // Compared with the plain drag instead of a fixed number, so the test holds if the knob's
    // general sensitivity changes.
    EXPECT_LT (fine, plain / 5.0) << "plain " << plain << " st, with Shift " << fine << " st";

    // The Shift drag has left the knob above 0, so the return to the default is a visible change;
    // the layer's value is checked too, since the reset must be written and not only shown.
    pitch.mouseDoubleClick (mouseAt (pitch, centre, {}));
    EXPECT_EQ (pitch.getValue(), getKickParamInfo (LayerParamId::pitch).defaultValue);
    EXPECT_EQ (processor.layer (0).params.pitch.get(), 0.0f);
}
} // namespace
