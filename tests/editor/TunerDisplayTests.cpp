/*
 * Loads a decaying 55 Hz tone into layer 0 of an editor rig and reads the note and frequency off
 * the tuner, then raises the layer's pitch and reads the note again. After each change the test
 * calls followProcessor and waits for the analysis before it looks at the text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EditorRig.h"
#include "editor/KickDragHandle.h"
#include "editor/TunerDisplay.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

/** The tuner in the top bar: it shows the pitch of the kick's tail, and follows a change of the
    kick. */
namespace
{
constexpr double rate = 44100.0;
constexpr int analysisTimeoutMs = 60000;

TEST (TunerDisplay, ShowsTheTailsPitchAndFollowsTheKick)
{
    test::EditorRig rig;
    auto& c = rig.content();
    auto& tuner = c.getTuner();
    EXPECT_TRUE (tuner.isVisible());
    EXPECT_EQ (tuner.getBounds(), juce::Rectangle<int> (194, 13, 126, 34));
    EXPECT_EQ (c.getDragHandle().getBounds(), juce::Rectangle<int> (324, 13, 20, 34));

    test::TempFolder folder;
    auto tail = test::sine (55.0, 1.5, rate, 0.8f, 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tail.getNumSamples(); ++i)
            tail.setSample (ch, i, tail.getSample (ch, i) * (float) std::exp (-i / (0.3 * rate)));
    const auto file = test::writeWav (folder.file ("tail.wav"), tail, rate);
    ASSERT_TRUE (rig.processor.layer (0).loadSample (file, rig.processor.getFormatManager()));

    c.followProcessor();
    ASSERT_TRUE (tuner.waitForAnalysis (analysisTimeoutMs));
    EXPECT_TRUE (tuner.getText().startsWith ("A0 ")) << tuner.getText();
    EXPECT_TRUE (tuner.getText().endsWith (" 55.0 Hz")) << tuner.getText();

    // A pitch of 12 takes the tail up an octave, from A0 to A1. The message loop runs 50 ms longer
    // than followMs before followProcessor is called for the new pitch.
    rig.processor.layer (0).params.pitch = 12.0f;
    test::runMessageLoop ((int) TunerDisplay::followMs + 50);
    c.followProcessor();
    ASSERT_TRUE (tuner.waitForAnalysis (analysisTimeoutMs));
    EXPECT_TRUE (tuner.getText().startsWith ("A1 ")) << tuner.getText();
}
} // namespace
