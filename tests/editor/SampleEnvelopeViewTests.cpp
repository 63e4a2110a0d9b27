/*
 * Drives a SampleEnvelopeView as a user and a timer would, then checks the layer parameters it
 * writes, the points it lays out, the repaints it asks for and the pixels it paints. The fixture's
 * view works on a layer owned by the rig, and the tests write that layer's parameters directly, so
 * the layout must be refreshed before points are read. Drags go through press, move and release
 * with hand-built mouse events, while flash and playhead tests call the timer callback themselves.
 * Expected positions come from the constants and two conversion helpers below, which hold for a
 * 1000 ms axis.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor/Palette.h"
#include "editor/SampleEnvelopeView.h"
#include "engine/EnvelopeCurves.h"
#include "support/TestAudio.h"

namespace
{
// An 816 x 188 view has a plot of 800 x 172 pixels at (8, 8).
constexpr int viewWidth = 816;
// The plot is the view less 8 pixels on each side: 816 - 16 = 800 wide and 188 - 16 = 172 high.
// Change these constants together.
constexpr int viewHeight = 188;
constexpr float plotLeft = 8.0f;
constexpr float plotTop = 8.0f;
constexpr float plotWidth = 800.0f;
constexpr float plotHeight = 172.0f;
constexpr double fileRate = 48000.0;

// A 1 s sample spans 1000 ms, so the minimum gap between points is 15 ms.
constexpr double sampleMs = 1000.0;
constexpr double gapMs = 15.0;

// Times read back from pixel positions carry float rounding.
constexpr double msTolerance = 0.01;

// One millisecond is 0.8 pixels, so 15 ms lies at x = 8 + 12 = 20. The result is wrong for a span
// other than 1000 ms.
float xAtMs (double ms)
{
    return plotLeft + (float) (ms / sampleMs) * plotWidth;
}

// The y axis points down: level 1 is the plot's top at y = 8, level 0 its bottom at y = 180, and
// level 0.25 gives 180 - 43 = 137.
float yAtLevel (float level)
{
    return plotTop + plotHeight - level * plotHeight;
}

/** Counts the repaints asked of the component it is installed on. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (int& countToIncrement) : count (countToIncrement) {}

    void paint (juce::Graphics&) override {}
    // JUCE calls this for a repaint of the whole component and the overload below for part of it,
    // so both count. Returning true lets the repaint go on to the window as usual.
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

private:
    // Refers to a variable of the test, which must outlive this object.
    int& count;
};

/** A view of layer 0 at 816 x 188 holding a 1 s sample at 48 kHz, with a known envelope:
    attack ends at 15 ms, decay at 165 ms, sustain at 400 ms and release at 600 ms. */
class SampleEnvelopeViewTest : public ::testing::Test
{
protected:
    // The envelope is set after the sample is loaded, so the known values stand whatever loading
    // does to the parameters.
    SampleEnvelopeViewTest()
    {
        rig.load (0, test::sine (100.0, 1.0, fileRate), fileRate);
        setKnownEnvelope();
        view.setBounds (0, 0, viewWidth, viewHeight);
    }

    // Attack, decay and release are lengths, while the sustain marker is a time on the axis: 0 +
    // 15 = 15, 15 + 150 = 165, then 400, and 400 + 200 = 600 ms. Shapes and biases are not reset
    // here, so a test that changes them in a loop has to set them again itself.
    void setKnownEnvelope()
    {
        auto& params = layer.params;
        params.sampleStartMs = 0.0f;
        // A negative end stands for the end of the sample, here 1000 ms.
        params.sampleEndMs = -1.0f;
        params.sustainMarkerMs = 400.0f;
        params.envelope.attackMs = 15.0f;
        params.envelope.decayMs = 150.0f;
        params.envelope.releaseMs = 200.0f;
        // With the four levels at 1, the decay, sustain and release segments are flat; only the
        // attack and the tail slope.
        for (auto* level : { &params.envelope.attackLevel, &params.envelope.decayLevel, &params.envelope.sustainLevel,
                             &params.envelope.releaseLevel })
            *level = 1.0f;
    }

    // The same position is passed as the current and the mouse-down position, with no buttons and
    // no drag flag. Distances taken from the event itself are therefore zero, and the view has to
    // work from the position and the handle it picked on the press.
    juce::MouseEvent mouseAt (juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &view, &view, now, position, now, 1, false);
    }

    /** Presses on a handle, checks that it was picked, drags it to a point and lets go. */
    void drag (juce::Point<float> from, juce::Point<float> to, int expectedHandle)
    {
        view.mouseDown (mouseAt (from));
        // A failed ASSERT leaves this helper, not the calling test, so the caller's own checks
        // still run and report as well.
        ASSERT_EQ (view.getActiveHandle(), expectedHandle);
        view.mouseDrag (mouseAt (to));
        view.mouseUp (mouseAt (to));
        EXPECT_EQ (view.getActiveHandle(), SampleEnvelopeView::none);
    }

    // Stage handles are numbered from 1, from the start marker to the end marker, and map to
    // points 0 to 5; curve handles are counted from attackCurve and map to 0 to 4. The layout is
    // redone first because tests change parameters behind the view's back. Passing none is not
    // allowed, since it has no point.
    juce::Point<float> pointOf (int handle)
    {
        view.layoutPoints();
        return handle <= SampleEnvelopeView::endMarker
                   ? view.getPoints()[(size_t) handle - 1]
                   : view.getCurveHandles()[(size_t) (handle - SampleEnvelopeView::attackCurve)];
    }

    // Members are built in this order: the layer reference needs the rig, and the view needs the
    // layer. Destruction runs in reverse, so the view goes before the layer it refers to.
    test::Rig rig{ 48000.0, 64 };
    Layer& layer = rig.layer (0);
    EnvelopeParams& envelope = layer.params.envelope;
    SampleEnvelopeView view{ layer, Palette::layer[0] };
};

TEST_F (SampleEnvelopeViewTest, LaysOutThePointsOnTheSampleTimeAxis)
{
    view.layoutPoints();

    EXPECT_EQ (view.getPlotBounds(), juce::Rectangle<float> (plotLeft, plotTop, plotWidth, plotHeight));
    EXPECT_DOUBLE_EQ (view.getSpanMs(), sampleMs);
    EXPECT_DOUBLE_EQ (view.getMinGapMs(), gapMs);

    // Start and end points sit on level 0, and the four stage points between them on their own
    // levels.
    const std::vector<juce::Point<float>> expected{ { xAtMs (0.0), yAtLevel (0.0f) },   { xAtMs (15.0), yAtLevel (1.0f) },
                                                    { xAtMs (165.0), yAtLevel (1.0f) }, { xAtMs (400.0), yAtLevel (1.0f) },
                                                    { xAtMs (600.0), yAtLevel (1.0f) }, { xAtMs (1000.0), yAtLevel (0.0f) } };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (view.getPoints()[i].x, expected[i].x, 1.0e-3);
        EXPECT_NEAR (view.getPoints()[i].y, expected[i].y, 1.0e-3);
    }

    // With bias 0.5 and shape 0 each curve handle sits in the middle of its segment.
    const auto& handles = view.getCurveHandles();
    // The attack runs from 0 to 15 ms, so its middle is 7.5 ms; the tail falls from 600 to 1000
    // ms, so its middle is 800 ms. Both cross level 0.5 there.
    EXPECT_NEAR (handles[0].x, xAtMs (7.5), 1.0e-3);
    EXPECT_NEAR (handles[0].y, yAtLevel (0.5f), 1.0e-3);
    EXPECT_NEAR (handles[4].x, xAtMs (800.0), 1.0e-3);
    EXPECT_NEAR (handles[4].y, yAtLevel (0.5f), 1.0e-3);
}

TEST_F (SampleEnvelopeViewTest, WithoutSampleTheAxisSpans500MsAndTheEnvelopeStaysEditable)
{
    layer.clearSample();
    view.layoutPoints();

    EXPECT_DOUBLE_EQ (view.getSpanMs(), 500.0);
    // The gap does not shrink in proportion to the span: half of 15 ms would be 7.5 ms, yet 8 ms
    // is expected.
    EXPECT_DOUBLE_EQ (view.getMinGapMs(), 8.0);
    EXPECT_FLOAT_EQ (view.getPoints()[5].x, plotLeft + plotWidth);
    EXPECT_TRUE (view.waveformColumns().empty());

    const auto attackPoint = view.getPoints()[1];
    // A tenth of the plot is 50 ms on the 500 ms axis. xAtMs cannot be used for x here because it
    // assumes 1000 ms.
    drag (attackPoint, { plotLeft + plotWidth * 0.1f, yAtLevel (0.5f) }, SampleEnvelopeView::attackPoint);
    EXPECT_NEAR (envelope.attackMs, 50.0, msTolerance);
    EXPECT_NEAR (envelope.attackLevel, 0.5f, 1.0e-4);
}

TEST_F (SampleEnvelopeViewTest, StartMarkerGoesAnywhereAndTheDisplayClampsEveryPoint)
{
    // The start marker may pass the sustain marker at 400 ms and the release end at 600 ms; no gap
    // holds it back. The mouse's y of 0 lies above the plot and must not matter, as this handle
    // sets a time alone.
    drag (pointOf (SampleEnvelopeView::startMarker), { xAtMs (900.0), 0.0f }, SampleEnvelopeView::startMarker);
    EXPECT_NEAR (layer.params.sampleStartMs, 900.0, msTolerance);

    view.layoutPoints();
    for (const auto& p : view.getPoints())
    {
        SCOPED_TRACE (p.toString());
        EXPECT_GE (p.x, plotLeft);
        EXPECT_LE (p.x, plotLeft + plotWidth);
        EXPECT_GE (p.y, plotTop);
        EXPECT_LE (p.y, plotTop + plotHeight);
    }
    EXPECT_FLOAT_EQ (view.getPoints()[0].x, xAtMs (900.0));
    EXPECT_FLOAT_EQ (view.getPoints()[2].x, plotLeft + plotWidth) << "the decay end at 1065 ms is drawn at the plot's end";
}

TEST_F (SampleEnvelopeViewTest, MouseDownPicksTheNearestHandleWithinTenPixels)
{
    // Attack point at 15 ms and decay point at 25 ms: the decay curve handle lies halfway between.
    envelope.decayMs = 10.0f;
    const auto attackPoint = pointOf (SampleEnvelopeView::attackPoint);
    const auto decayCurve = pointOf (SampleEnvelopeView::decayCurve);
    // 5 ms at 0.8 pixels per ms is 4 pixels. The offsets below rely on this spacing, with the
    // decay point another 4 pixels further on.
    ASSERT_NEAR (decayCurve.x - attackPoint.x, 4.0f, 1.0e-3);

    // All three handles lie on the plot's top line, at 0, 4 and 8 pixels from the attack point. An
    // offset of 2 is a tie between the first two; at 7 the decay point is 1 pixel away and the
    // curve handle 3. At 9.9 pixels straight down the attack point is just in reach, while the
    // curve handle is about 10.7 away.
    const struct
    {
        juce::Point<float> offset;
        int expected;
    } cases[] = {
        { { 2.0f, 0.0f }, SampleEnvelopeView::attackPoint }, // as close to the curve handle: the lower id wins
        { { 4.0f, 0.0f }, SampleEnvelopeView::decayCurve },  { { 7.0f, 0.0f }, SampleEnvelopeView::decayPoint },
        { { 0.0f, 9.9f }, SampleEnvelopeView::attackPoint }, { { 0.0f, 30.0f }, SampleEnvelopeView::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset.toString());
        view.mouseDown (mouseAt (attackPoint + c.offset));
        EXPECT_EQ (view.getActiveHandle(), c.expected);
        view.mouseUp (mouseAt (attackPoint + c.offset));
    }

    // A drag that starts on no handle changes nothing.
    view.mouseDown (mouseAt ({ xAtMs (700.0), yAtLevel (0.3f) }));
    // The press was about 87 pixels from the nearest handle, the tail's curve handle at 800 ms.
    view.mouseDrag (mouseAt ({ xAtMs (100.0), yAtLevel (0.0f) }));
    EXPECT_FLOAT_EQ (envelope.attackMs, 15.0f);
    EXPECT_FLOAT_EQ (envelope.decayMs, 10.0f);
    EXPECT_FLOAT_EQ (layer.params.sampleStartMs, 0.0f);
}

TEST_F (SampleEnvelopeViewTest, AttackPointStopsAGapBeforeTheDecayPointWhichStaysPut)
{
    const struct
    {
        double mouseMs;
        // The decay end stays at 165 ms, so what the attack gains the decay loses: 100 + 65 and
        // 140 + 25. Past 165 - 15 = 150 ms the attack stops and the decay keeps 15 ms. In the last
        // row the decay is the full 165 ms, not 164.9, so the 0.1 ms minimum attack is not taken
        // from it; the tolerance of 0.01 is fine enough to tell.
        double attackMs, decayMs;
    } cases[] = {
        { 100.0, 100.0, 65.0 },          { 140.0, 140.0, 25.0 }, { 900.0, 165.0 - gapMs, gapMs }, // past the decay point
        { 165.0, 165.0 - gapMs, gapMs }, { -50.0, 0.1, 165.0 }, // left of the plot: the shortest attack
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouseMs);
        // The previous case moved both attack and decay, so the start values have to be restored.
        setKnownEnvelope();
        drag (pointOf (SampleEnvelopeView::attackPoint), { xAtMs (c.mouseMs), yAtLevel (0.25f) },
              SampleEnvelopeView::attackPoint);
        EXPECT_NEAR (envelope.attackMs, c.attackMs, msTolerance);
        EXPECT_NEAR (envelope.decayMs, c.decayMs, msTolerance);
        EXPECT_NEAR (envelope.attackLevel, 0.25f, 1.0e-4);
    }
}

TEST_F (SampleEnvelopeViewTest, StagePointsKeepTheGapToTheirNeighbours)
{
    // Decay starts at 15 ms; the sustain point sits at 400 ms, the release point at 600 ms, the end at 1000 ms.
    const struct
    {
        const char* name;
        int handle;
        double mouseMs;
        // Decay and release are lengths, the sustain marker a time. Dragged to 0, the decay end
        // stops at 15 + 15 = 30 ms, a length of 15. Moving the sustain point keeps the release end
        // at 600 ms: stopped at 180 ms, it stretches the release to 420. The release point stops
        // at 1000 - 15 = 985 ms, a length of 585.
        double decayMs, sustainMarkerMs, releaseMs;
        float expectedLevel;
    } cases[] = {
        { "decay before its attack", SampleEnvelopeView::decayPoint, 0.0, gapMs, 400.0, 200.0, 0.25f },
        { "decay inside", SampleEnvelopeView::decayPoint, 215.0, 200.0, 400.0, 200.0, 0.25f },
        { "decay past the sustain point", SampleEnvelopeView::decayPoint, 700.0, 400.0 - gapMs - 15.0, 400.0, 200.0, 0.25f },
        { "sustain before the decay end", SampleEnvelopeView::sustainPoint, 0.0, 150.0, 165.0 + gapMs, 600.0 - 165.0 - gapMs,
          0.25f },
        { "sustain inside", SampleEnvelopeView::sustainPoint, 300.0, 150.0, 300.0, 300.0, 0.25f },
        { "sustain past the release point", SampleEnvelopeView::sustainPoint, 900.0, 150.0, 600.0 - gapMs, gapMs, 0.25f },
        { "release before the sustain point", SampleEnvelopeView::releasePoint, 0.0, 150.0, 400.0, gapMs, 0.25f },
        { "release inside", SampleEnvelopeView::releasePoint, 700.0, 150.0, 400.0, 300.0, 0.25f },
        { "release past the end", SampleEnvelopeView::releasePoint, 1200.0, 150.0, 400.0, 1000.0 - gapMs - 400.0, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setKnownEnvelope();
        drag (pointOf (c.handle), { xAtMs (c.mouseMs), yAtLevel (c.expectedLevel) }, c.handle);
        EXPECT_NEAR (envelope.decayMs, c.decayMs, msTolerance);
        EXPECT_NEAR (layer.params.sustainMarkerMs, c.sustainMarkerMs, msTolerance);
        EXPECT_NEAR (envelope.releaseMs, c.releaseMs, msTolerance);

        // Picks the level belonging to the dragged handle; the table holds no handles other than
        // these three.
        const auto& level = c.handle == SampleEnvelopeView::decayPoint     ? envelope.decayLevel
                            : c.handle == SampleEnvelopeView::sustainPoint ? envelope.sustainLevel
                                                                           : envelope.releaseLevel;
        EXPECT_NEAR (level, c.expectedLevel, 1.0e-4);
    }
}

TEST_F (SampleEnvelopeViewTest, EndMarkerStopsAGapAfterTheReleaseEndOrAtTheSpan)
{
    const struct
    {
        float releaseMs;
        double mouseMs;
        // The lowest end is the release end plus the gap, 400 + 200 + 15 = 615 ms. With a 990 ms
        // release that would be 1405 ms, so the span limit wins and the end is 1000 ms.
        double expectedEndMs;
    } cases[] = {
        { 200.0f, 100.0, 600.0 + gapMs }, // below the release end at 600 ms
        { 200.0f, 610.0, 600.0 + gapMs },
        { 200.0f, 800.0, 800.0 },
        { 990.0f, 100.0, sampleMs }, // release reaches the end: release end + gap lies past the span
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouseMs);
        setKnownEnvelope();
        envelope.releaseMs = c.releaseMs;
        drag (pointOf (SampleEnvelopeView::endMarker), { xAtMs (c.mouseMs), yAtLevel (0.0f) }, SampleEnvelopeView::endMarker);
        EXPECT_NEAR (layer.params.sampleEndMs, c.expectedEndMs, msTolerance);
    }
}

TEST_F (SampleEnvelopeViewTest, EveryStageHandleHoldsItsLabelInsideTheView)
{
    // The end marker at the sample's end sits on the plot's right edge, the start marker on its left.
    const juce::Font font (9.0f, juce::Font::bold);
    // The second value puts the end marker inside the plot, before the release end at 600 ms.
    for (const auto endMs : { -1.0f, 500.0f })
    {
        SCOPED_TRACE (endMs);
        layer.params.sampleEndMs = endMs;
        view.layoutPoints();

        for (int handle = SampleEnvelopeView::startMarker; handle <= SampleEnvelopeView::endMarker; ++handle)
        {
            const auto label = SampleEnvelopeView::stageHandleLabel (handle);
            SCOPED_TRACE (label);
            const auto box = view.stageHandleBounds (handle);
            // The view leaves 8 pixels beside a marker on the plot's edge, so a box wider than 16
            // pixels cannot be centred on it and has to shift inwards.
            EXPECT_GE (box.getWidth(), font.getStringWidthFloat (label) + 2.0f);
            EXPECT_TRUE (view.getLocalBounds().toFloat().contains (box));
            EXPECT_NEAR (box.getCentreY(), pointOf (handle).y, 6.0f);
            // JUCE rectangles exclude their right and bottom edges, so the extra pixel accepts a
            // point lying exactly on the box's border.
            EXPECT_TRUE (box.expanded (1.0f).contains (pointOf (handle))) << "the handle still covers its point";
        }
    }
}

TEST (SampleEnvelopeViewShape, ShapeFromValueInvertsTheCurvePoint)
{
    const struct
    {
        // The shape is the value's distance from the bias, divided by the room on that side: (0.75
        // - 0.5) / 0.5 = 0.5 above it and (0.2 - 0.4) / 0.4 = -0.5 below it. Values are limited to
        // 0 to 1 and biases to 0.02 to 0.98, which keeps the divisor above zero and gives 0.48 /
        // 0.98 for bias 0.
        float value, bias, expected;
    } cases[] = {
        { 0.5f, 0.5f, 0.0f },   { 1.0f, 0.5f, 1.0f },          { 0.0f, 0.5f, -1.0f },
        { 0.75f, 0.5f, 0.5f },  { 0.2f, 0.4f, -0.5f },         { 1.5f, 0.5f, 1.0f },
        { -0.5f, 0.5f, -1.0f }, { 0.5f, 0.0f, 0.48f / 0.98f }, { 0.5f, 1.0f, -0.48f / 0.98f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " at bias " + juce::String (c.bias));
        EXPECT_NEAR (SampleEnvelopeView::shapeFromValue (c.value, c.bias), c.expected, 1.0e-6);
    }

    // The round trip stays within the biases that are not clamped, where the shape gives back the
    // original value.
    for (float bias = 0.02f; bias <= 0.98f; bias += 0.12f)
        for (float value = 0.0f; value <= 1.0f; value += 0.1f)
            EXPECT_NEAR (curvePoint (SampleEnvelopeView::shapeFromValue (value, bias), bias), value, 1.0e-5)
                << value << " at bias " << bias;
}

TEST_F (SampleEnvelopeViewTest, CurveHandleSetsShapeFromHeightAndBiasFromPosition)
{
    // The attack rises from 0 at 0 ms to 1 at 100 ms, so its handle can be placed anywhere inside.
    envelope.attackMs = 100.0f;
    // 100 + 65 leaves the decay end at 165 ms.
    envelope.decayMs = 65.0f;
    const auto target = juce::Point<float> (xAtMs (25.0), yAtLevel (0.75f));
    drag (pointOf (SampleEnvelopeView::attackCurve), target, SampleEnvelopeView::attackCurve);

    EXPECT_NEAR (envelope.attackShape, 0.5f, 1.0e-4); // value 0.75 at the bias 0.5 it had when grabbed
    // 25 ms is a quarter of the 100 ms attack. The shape of 0.5 found at the old bias now puts the
    // handle at 0.25 + 0.5 * 0.75 = 0.625, below the mouse at 0.75.
    EXPECT_NEAR (envelope.attackBias, 0.25f, 1.0e-4);

    // A second drag computes the shape at the new bias, so the handle then lands under the mouse.
    drag (pointOf (SampleEnvelopeView::attackCurve), target, SampleEnvelopeView::attackCurve);
    // The second shape is (0.75 - 0.25) / 0.75, about 0.667, which lifts the handle to 0.25 + 0.5
    // = 0.75.
    const auto handle = pointOf (SampleEnvelopeView::attackCurve);
    EXPECT_NEAR (handle.x, target.x, 1.0e-3);
    EXPECT_NEAR (handle.y, target.y, 1.0e-3);
}

TEST_F (SampleEnvelopeViewTest, FlatSegmentIgnoresTheHandleHeightButTakesItsBias)
{
    // Decay and sustain both end at 0.6: the sustain segment is flat.
    envelope.decayLevel = 0.6f;
    envelope.sustainLevel = 0.6f;

    for (const float biasBefore : { 0.5f, 0.3f })
        for (const float mouseLevel : { 0.0f, 0.6f, 1.0f })
        {
            SCOPED_TRACE (juce::String (biasBefore) + " / " + juce::String (mouseLevel));
            // A start value that no case expects, so a shape left untouched by the drag would fail
            // the check.
            envelope.sustainShape = 0.9f;
            envelope.sustainBias = biasBefore;
            const auto from = pointOf (SampleEnvelopeView::sustainCurve);
            // Three quarters of the way from 165 to 400 ms is 341.25 ms, which should give a bias
            // of 0.75.
            const auto target = juce::Point<float> (xAtMs (165.0 + 0.75 * (400.0 - 165.0)), yAtLevel (mouseLevel));
            drag (from, target, SampleEnvelopeView::sustainCurve);

            // Without a level difference a height cannot be turned into a value, so 0.5 is used at
            // the old bias: shape 0 for bias 0.5, and 0.2 / 0.7, about 0.286, for bias 0.3.
            EXPECT_NEAR (envelope.sustainShape, SampleEnvelopeView::shapeFromValue (0.5f, biasBefore), 1.0e-6);
            EXPECT_NEAR (envelope.sustainBias, 0.75f, 1.0e-4);
        }

    EXPECT_FLOAT_EQ (SampleEnvelopeView::shapeFromValue (0.5f, 0.5f), 0.0f) << "bias 0.5 keeps a straight segment";
}

TEST_F (SampleEnvelopeViewTest, CurveBiasIsKeptOnASegmentNoWiderThanAPixel)
{
    // The tail ends where the release ends: zero pixels wide.
    envelope.releaseMs = 600.0f;
    // The release ends at 400 + 600 = 1000 ms, exactly on this end marker. A bias is a position
    // divided by the segment's width, which has no meaning here.
    layer.params.sampleEndMs = 1000.0f;
    envelope.tailBias = 0.4f;
    const auto handle = pointOf (SampleEnvelopeView::tailCurve);
    drag (handle, handle + juce::Point<float> (-5.0f, 20.0f), SampleEnvelopeView::tailCurve);

    EXPECT_FLOAT_EQ (envelope.tailBias, 0.4f);
    // The tail falls, so moving down raises the value: 20 / 172 is about 0.116, giving 0.516 and a
    // shape of 0.116 / 0.6, about 0.194. The 5 pixels sideways have no effect.
    EXPECT_NEAR (envelope.tailShape, SampleEnvelopeView::shapeFromValue (0.4f + 20.0f / plotHeight, 0.4f), 1.0e-4);
}

TEST_F (SampleEnvelopeViewTest, TriggerFlashesTheBorderAndFadesInSeventeenTicks)
{
    EXPECT_EQ (view.getTimerInterval(), SampleEnvelopeView::timerIntervalMs);
    view.timerCallback();
    EXPECT_EQ (view.getFlash(), 0.0f) << "no flash without a trigger";

    rig.noteOn();
    rig.render (rig.blockSize);
    ASSERT_TRUE (layer.triggerFlag.load());

    view.timerCallback();
    EXPECT_FALSE (layer.triggerFlag.load()) << "the view clears the flag";
    // The tick that takes up the trigger also fades by one step, so the flash is already below 1
    // when first seen.
    EXPECT_NEAR (view.getFlash(), 1.0f - SampleEnvelopeView::flashStepPerTick, 1.0e-6);

    // The tick above counts as the first. The limit of 100 ends the loop if the flash fails to
    // fade.
    int ticks = 1;
    while (view.getFlash() > 0.0f && ticks < 100)
    {
        view.timerCallback();
        ++ticks;
    }
    // Seventeen ticks hold for a step between 1/17 and 1/16; changing the step beyond that changes
    // this count and the repaint test below.
    EXPECT_EQ (ticks, 17);

    // A new trigger mid-fade starts again at full strength.
    for (int i = 0; i < 5; ++i)
        view.timerCallback();
    layer.triggerFlag = true;
    view.timerCallback();
    EXPECT_NEAR (view.getFlash(), 1.0f - SampleEnvelopeView::flashStepPerTick, 1.0e-6);
}

TEST_F (SampleEnvelopeViewTest, RepaintsOnlyWhileTheFlashFadesOrAVoicePlays)
{
    int repaints = 0;
    // JUCE drops repaints of an invisible component before they reach the cached image, so the
    // counter would stay at zero.
    view.setVisible (true);
    // The view takes ownership of the counter.
    view.setCachedComponentImage (new RepaintCounter (repaints));

    const auto repaintsOver = [&] (int ticks)
    {
        // Starting from zero leaves out repaints asked for outside these ticks, such as those from
        // setting up.
        repaints = 0;
        for (int i = 0; i < ticks; ++i)
            view.timerCallback();
        return repaints;
    };

    EXPECT_EQ (repaintsOver (5), 0) << "idle";

    layer.triggerFlag = true;
    // The last tick, which brings the flash to zero, must ask for a repaint too, or the faded
    // border would stay on screen.
    EXPECT_EQ (repaintsOver (17), 17) << "while the flash fades";
    EXPECT_EQ (repaintsOver (5), 0) << "after the flash has gone";

    // Either voice alone has to keep the repaints going, at one per tick.
    for (auto* voice : { &layer.voiceA, &layer.voiceB })
    {
        voice->active = true;
        EXPECT_EQ (repaintsOver (5), 5) << "while a voice plays";
        voice->active = false;
        EXPECT_EQ (repaintsOver (5), 0) << "after the voice has stopped";
    }

    // Deletes the counter while the variable it refers to still exists; the view belongs to the
    // fixture and outlives this function.
    view.setCachedComponentImage (nullptr);
}

TEST_F (SampleEnvelopeViewTest, PaintsTheFlashingBorderAndThePlayhead)
{
    // A silent sample keeps the waveform on the centre line, away from the pixels checked here.
    rig.load (0, test::silence (1, 48000), fileRate);
    // Paints the view afresh into an image on each call, so it shows the state at that moment
    // without a window.
    const auto colourAt = [this] (int x, int y)
    { return view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (x, y); };
    const auto playheadX = (int) (plotLeft + plotWidth * 0.25f);
    // y = 59 is well above the centre line at y = 94 and below the envelope's flat top at y = 8.
    const auto probeY = (int) (plotTop + plotHeight * 0.3f);

    const auto quietBorder = colourAt (1, viewHeight / 2);
    const auto quietPlot = colourAt (playheadX, probeY);
    EXPECT_EQ (quietBorder, Palette::panel);

    layer.triggerFlag = true;
    view.timerCallback();
    const auto flashed = colourAt (1, viewHeight / 2);
    EXPECT_GT (flashed.getRed(), 200) << "the layer colour's red";
    EXPECT_LT (flashed.getBlue(), 40);

    // One tick of the fade is already used, so 16 more bring it to zero and 17 are enough.
    for (int i = 0; i < 17; ++i)
        view.timerCallback();
    EXPECT_EQ (colourAt (1, viewHeight / 2), quietBorder);

    // 12000 samples at 48 kHz are 250 ms, a quarter of the axis, which is x = 208, the column of
    // playheadX.
    layer.voiceA.position = 12000.0;
    layer.voiceA.active = true;
    const auto playhead = colourAt (playheadX, probeY);
    EXPECT_GT (playhead.getBrightness(), 0.7f);
    EXPECT_LT (quietPlot.getBrightness(), 0.2f);
    layer.voiceA.active = false;
}

TEST_F (SampleEnvelopeViewTest, MarksTheHeldMarkerAndSaysWhenNoSampleIsLoaded)
{
    // 48000 samples at 48 kHz last 1 s, so xAtMs still fits the axis.
    rig.load (0, test::silence (1, 48000), fileRate);
    const auto snapshot = [this] { return view.createComponentSnapshot (view.getLocalBounds()); };
    const auto markerX = (int) xAtMs (500.0);
    const auto probeY = (int) (plotTop + plotHeight * 0.3f);

    view.mouseDown (mouseAt (pointOf (SampleEnvelopeView::startMarker)));
    view.mouseDrag (mouseAt ({ xAtMs (500.0), yAtLevel (0.0f) }));
    // The attack now rises in the layer's colour (no blue) along the same x; the mark is white.
    EXPECT_GT (snapshot().getPixelAt (markerX, probeY).getBlue(), 120) << "a white line while the start marker is held";
    view.mouseUp (mouseAt ({ xAtMs (500.0), yAtLevel (0.0f) }));
    EXPECT_LT (snapshot().getPixelAt (markerX, probeY).getBlue(), 60) << "gone after letting go";
    // Needed for the caption check: with the start at 500 ms the attack would climb from x = 408
    // to 420, straight through the area scanned below. From 0 ms the envelope stays at the plot's
    // top across that area.
    layer.params.sampleStartMs = 0.0f;

    // The caption is centred in the plot; with a sample only the faint centre line crosses that area.
    const auto brightestInCaptionArea = [&snapshot]
    {
        // One snapshot serves the whole scan. The area is centred on (408, 94), the middle of the
        // plot.
        const auto image = snapshot();
        float brightest = 0.0f;
        for (int y = 86; y <= 102; ++y)
            for (int x = 358; x <= 458; ++x)
                brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    };

    EXPECT_LT (brightestInCaptionArea(), 0.4f);
    // Clearing the sample is the sole change between the two scans, so the brighter pixels come
    // from the caption.
    layer.clearSample();
    EXPECT_GT (brightestInCaptionArea(), 0.6f);
}
} // namespace
