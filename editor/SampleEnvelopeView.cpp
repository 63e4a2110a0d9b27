/*
 * Draws one layer's sample with its envelope and turns mouse drags back into layer parameters. The
 * layer holds all the values, while the view keeps only derived geometry: the plot rectangle, the
 * time span, six stage points and five curve handles. layoutPoints derives that geometry from the
 * layer. It runs in each paint before the envelope is drawn and at the start of mouseDown and
 * mouseDrag, because the drag methods read neighbouring points back as times. A drag writes to the
 * layer and asks for a repaint, which lays everything out again from the new values. The timer
 * drives the flash and playhead repaints.
 */
#include "SampleEnvelopeView.h"

#include <algorithm>
#include <cmath>

#include "../engine/EnvelopeCurves.h"
#include "../engine/KickParamInfo.h"
#include "Palette.h"

namespace
{
constexpr float cornerRadius = 6.0f;
// The plot height is divided into this many bands, so paintGrid draws four inner lines, at 1/5 to
// 4/5 of the height.
constexpr int gridLines = 5;
// 41 points make 40 equal steps, so both ends of a segment (t = 0 and t = 1) are sampled.
constexpr int pointsPerSegment = 41;
constexpr float stageHandleDiameter = 12.0f;
constexpr float curveHandleDiameter = 7.0f;
constexpr float labelFontHeight = 9.0f;
constexpr float labelPadding = 3.0f;
// A level difference this small counts as flat, because dragCurveHandle would otherwise divide by
// it.
constexpr float flatSegmentLevels = 0.0001f;

// Every stage's shape, bias and level have the ranges of the attack's.
constexpr auto& shapeInfo = getKickParamInfo (LayerParamId::attackShape);
constexpr auto& biasInfo = getKickParamInfo (LayerParamId::attackBias);
constexpr auto& levelInfo = getKickParamInfo (LayerParamId::attackLevel);
constexpr float minBias = biasInfo.minimumFloat(), maxBias = biasInfo.maximumFloat();
constexpr auto& attackInfo = getKickParamInfo (LayerParamId::attackMs);
constexpr auto& decayInfo = getKickParamInfo (LayerParamId::decayMs);
constexpr auto& releaseInfo = getKickParamInfo (LayerParamId::releaseMs);

// The alphas are uint8 so that withAlpha takes them on its 0..255 scale. A float argument would
// pick the overload that expects 0..1.
constexpr juce::uint8 gridAlpha = 9;
constexpr juce::uint8 waveFillAlpha = 41;
constexpr juce::uint8 waveStrokeAlpha = 140;
constexpr juce::uint8 centreLineAlpha = 64;
constexpr juce::uint8 curveHandleAlpha = 230;
constexpr juce::uint8 markerLineAlpha = 230;
constexpr juce::uint8 stageLineAlpha = 128;
constexpr juce::uint8 playheadAlpha = 217;

const juce::Colour centreLineGrey{ 0xff808080 };

/** A time limited to a parameter's range, held as the engine holds its limits. */
double clampMs (double value, const KickParamInfo& info)
{
    return std::clamp (value, (double) info.minimumFloat(), (double) info.maximumFloat());
}
} // namespace

// The view keeps a reference, so the layer must outlive it. The timer starts here and keeps
// running while nothing moves, since polling is how the view learns of a trigger.
SampleEnvelopeView::SampleEnvelopeView (Layer& layerToShow, juce::Colour colour) : layer (layerToShow), layerColour (colour)
{
    startTimer (timerIntervalMs);
}

// The bias splits the value range in two: values above it map to 0..1, values below it to -1..0,
// and a value equal to it gives 0, before the final clamp to the shape's range. With a bias of
// 0.5, a value of 0.75 gives 0.25 / 0.5 = 0.5 and a value of 0.25 gives -0.5.
float SampleEnvelopeView::shapeFromValue (float value, float bias) noexcept
{
    const auto v = std::clamp (value, 0.0f, 1.0f);
    const auto b = std::clamp (bias, minBias, maxBias);
    float shape;

    // Each half divides by its own width, so a bias almost at 1 or 0 gives shape 0 instead of a
    // division by nearly nothing.
    if (v >= b)
        shape = 1.0f - b <= 0.00001f ? 0.0f : (v - b) / (1.0f - b);
    else
        shape = b <= 0.00001f ? 0.0f : (v - b) / b;

    return shapeInfo.clamp (shape);
}

// A view narrower or lower than both margins together (16 pixels) gets a plot of size 0, never a
// negative one. msAtX and levelAtY test for that before dividing.
void SampleEnvelopeView::updatePlotBounds() noexcept
{
    plotX = plotMargin;
    plotY = plotMargin;
    plotW = std::max ((float) getWidth() - 2.0f * plotMargin, 0.0f);
    plotH = std::max ((float) getHeight() - 2.0f * plotMargin, 0.0f);
}

void SampleEnvelopeView::updateSpan() noexcept
{
    const auto& sample = layer.getSample();
    spanMs = sample.isEmpty() ? 0.0 : sample.lengthMs();

    // Keeps the span at 1 ms or more, so xForMs can divide by it. No sample, or one shorter than 1
    // ms, gets the 500 ms axis.
    if (spanMs < 1.0)
        spanMs = emptySpanMs;
}

// Works in milliseconds first and converts to pixels last. The plot bounds and the span come first
// because every conversion below depends on them.
void SampleEnvelopeView::layoutPoints()
{
    updatePlotBounds();
    updateSpan();

    const auto& params = layer.params;
    const auto& envelope = params.envelope;
    const auto& sample = layer.getSample();
    const double startMarkerMs = params.sampleStartMs;
    const double endMarkerMs = params.sampleEndMs;

    const auto start = std::clamp (startMarkerMs, 0.0, spanMs);
    // A negative end marker stands for the end of the sample. Without a sample the end is the
    // right edge of the axis.
    const auto end = sample.isEmpty() ? spanMs : std::clamp (endMarkerMs < 0.0 ? sample.lengthMs() : endMarkerMs, 0.0, spanMs);
    const auto attackMs = (double) std::max (envelope.attackMs.get(), 0.0f);
    const auto decayMs = (double) std::max (envelope.decayMs.get(), 0.0f);
    const auto attackEnd = std::clamp (startMarkerMs + attackMs, 0.0, spanMs);
    // Attack and decay are durations counted from the start marker, so moving that marker carries
    // both points along. The result is a member because dragSustainPoint needs it as its lower
    // limit.
    decayEndMs = std::clamp (startMarkerMs + attackMs + decayMs, 0.0, spanMs);
    // The smallest distance kept between neighbouring points: 1.5 % of the span, but at least 8
    // ms. A 1000 ms span gives 15 ms; a 500 ms span would give 7.5 and so gets 8.
    minGapMs = std::max (spanMs * gapFractionOfSpan, minGapFloorMs);

    const double automaticSustainEnd = layer.sustainEndMs();
    // The minimum gap after the decay point takes precedence over the end marker. With decay
    // ending at 100, a gap of 8 and the end at 250, an automatic time of 300 is drawn at 250, and
    // one of 105 is moved to 108.
    const auto sustainEnd =
        decayEndMs + minGapMs > automaticSustainEnd ? decayEndMs + minGapMs : std::min (end, automaticSustainEnd);
    // The release is counted from the layer's own sustain end, not from the drawn point, which may
    // have been moved to keep the gap or to stay before the end.
    const auto automaticReleaseEnd = automaticSustainEnd + std::max (envelope.releaseMs.get(), 0.0f);
    const auto releaseEnd =
        sustainEnd + minGapMs > automaticReleaseEnd ? sustainEnd + minGapMs : std::min (end, automaticReleaseEnd);

    // The order matches the handles from startMarker to endMarker, so handle - startMarker is the
    // index here. The first and last points lie at level 0. A time pushed past the span by the gap
    // lands on the right edge, since xForMs clamps.
    points = { { { xForMs (start), bottom() },
                 { xForMs (attackEnd), yForLevel (envelope.attackLevel) },
                 { xForMs (decayEndMs), yForLevel (envelope.decayLevel) },
                 { xForMs (sustainEnd), yForLevel (envelope.sustainLevel) },
                 { xForMs (releaseEnd), yForLevel (envelope.releaseLevel) },
                 { xForMs (end), bottom() } } };

    // A curve handle sits on its curve at the fraction of the segment given by the bias. With a
    // bias of 0.25 on a segment from x = 100 to 200 it is at x = 125.
    for (int i = 0; i < (int) curveHandles.size(); ++i)
    {
        const auto s = segment (i);
        const auto bias = std::clamp (s.bias.get(), minBias, maxBias);
        curveHandles[(size_t) i] = { s.from.x + (s.to.x - s.from.x) * bias, curveY (s, curvePoint (s.shape, bias)) };
    }
}

// Joins points[index] to points[index + 1], so the points must have been laid out. Shape and bias
// are references into the layer: assigning to them, as dragCurveHandle does, edits the layer even
// though this method is const.
SampleEnvelopeView::Segment SampleEnvelopeView::segment (int index) const
{
    auto& e = layer.params.envelope;
    const auto level = [] (float value) { return levelInfo.clamp (value); };
    const auto from = points[(size_t) index];
    const auto to = points[(size_t) index + 1];

    switch (index)
    {
        case 0: return { from, to, 0.0f, level (e.attackLevel), e.attackShape, e.attackBias };
        case 1: return { from, to, level (e.attackLevel), level (e.decayLevel), e.decayShape, e.decayBias };
        case 2: return { from, to, level (e.decayLevel), level (e.sustainLevel), e.sustainShape, e.sustainBias };
        case 3: return { from, to, level (e.sustainLevel), level (e.releaseLevel), e.releaseShape, e.releaseBias };
        default: return { from, to, level (e.releaseLevel), 0.0f, e.tailShape, e.tailBias };
    }
}

// Treats the curve value as a fraction of the way from one level to the other, so falling segments
// need no special case. From 0.8 to 0.2, a value of 0.5 gives level 0.5.
float SampleEnvelopeView::curveY (const Segment& s, float curveValue) const noexcept
{
    return bottom() - (curveValue * (s.toLevel - s.fromLevel) + s.fromLevel) * plotH;
}

float SampleEnvelopeView::xForMs (double ms) const noexcept
{
    return (float) std::clamp (ms / spanMs, 0.0, 1.0) * plotW + plotX;
}

float SampleEnvelopeView::yForLevel (float level) const noexcept
{
    return bottom() - plotH * std::clamp (level, 0.0f, 1.0f);
}

// Undoes xForMs for positions inside the plot. Positions outside give 0 or the full span, so a
// drag beyond the view cannot yield a time off the axis.
double SampleEnvelopeView::msAtX (float x) const noexcept
{
    if (plotW <= 0.0f)
        return 0.0;

    return std::clamp ((double) (x - plotX) / plotW, 0.0, 1.0) * spanMs;
}

float SampleEnvelopeView::levelAtY (float y) const noexcept
{
    if (plotH <= 0.0f)
        return 0.0f;

    return std::clamp ((bottom() - y) / plotH, 0.0f, 1.0f);
}

int SampleEnvelopeView::columnCount() const noexcept
{
    // From the current size, so that the count is right before the first layout.
    return std::max ((int) std::max ((float) getWidth() - 2.0f * plotMargin, 0.0f), 1);
}

int SampleEnvelopeView::samplesPerColumn() const noexcept
{
    return WaveformColumnCache::samplesPerColumn (layer.getSample().length(), columnCount());
}

const std::vector<SampleEnvelopeView::WaveColumn>& SampleEnvelopeView::waveformColumns()
{
    return waveform.columnsFor (layer.getSample().audio, layer.getSampleVersion(), columnCount());
}

// The grid and waveform need only the plot bounds, while everything from the envelope on reads the
// points. The order is also the stacking order, with the flash on top.
void SampleEnvelopeView::paint (juce::Graphics& g)
{
    updatePlotBounds();
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    paintGrid (g);
    paintWaveform (g);
    layoutPoints();
    paintEnvelope (g);
    paintHandles (g);
    paintActiveHandleMark (g);
    paintPlayhead (g);
    paintFlash (g);
}

void SampleEnvelopeView::paintGrid (juce::Graphics& g) const
{
    g.setColour (juce::Colours::white.withAlpha (gridAlpha));

    for (int i = 1; i < gridLines; ++i)
    {
        const auto y = plotY + (float) i * plotH / (float) gridLines;
        g.drawLine (plotX, y, plotX + plotW, y, 1.0f);
    }
}

void SampleEnvelopeView::paintWaveform (juce::Graphics& g)
{
    const auto& columns = waveformColumns();

    if (columns.empty())
    {
        g.setColour (Palette::textDim);
        g.drawText ("No sample loaded", juce::Rectangle<float> (plotX, plotY, plotW, plotH), juce::Justification::centred, true);
        return;
    }

    const auto centre = plotY + plotH / 2.0f;
    const auto half = plotH / 2.0f;
    juce::Path wave;
    wave.startNewSubPath (plotX, centre);

    // The path visits each column's maximum and then its minimum, which draws one vertical line
    // per pixel joined to the next column.
    for (size_t j = 0; j < columns.size(); ++j)
    {
        const auto x = plotX + (float) j;
        wave.lineTo (x, centre - columns[j].maximum * half);
        wave.lineTo (x, centre - columns[j].minimum * half);
    }

    // Only the copy is led back to the centre line and closed for filling. The stroked path stays
    // open, so the closing edges get no outline.
    auto filled = wave;
    filled.lineTo (plotX + plotW, centre);
    filled.closeSubPath();
    g.setColour (layerColour.withAlpha (waveFillAlpha));
    g.fillPath (filled);

    g.setColour (layerColour.withAlpha (waveStrokeAlpha));
    g.strokePath (wave, juce::PathStrokeType (1.0f));

    g.setColour (centreLineGrey.withAlpha (centreLineAlpha));
    g.drawLine (plotX, centre, plotX + plotW, centre, 1.0f);
}

void SampleEnvelopeView::paintEnvelope (juce::Graphics& g) const
{
    juce::Path envelopePath;
    envelopePath.startNewSubPath (points[0]);

    for (int index = 0; index < (int) curveHandles.size(); ++index)
    {
        const auto s = segment (index);

        for (int i = 0; i < pointsPerSegment; ++i)
        {
            const auto t = (float) i / (float) (pointsPerSegment - 1);
            envelopePath.lineTo (s.from.x + (s.to.x - s.from.x) * t, curveY (s, stageCurve (t, s.shape, s.bias)));
        }
    }

    // Two wide faint strokes under the solid one make a glow.
    for (int n = 2; n >= 0; --n)
    {
        g.setColour (n > 0 ? layerColour.withAlpha (0.1f / (float) n) : layerColour);
        g.strokePath (envelopePath, juce::PathStrokeType (2.0f + 1.6f * (float) n, juce::PathStrokeType::curved,
                                                          juce::PathStrokeType::rounded));
    }
}

// Handles outside the six stage handles are clamped to the nearest one, so the index stays inside
// the table; a curve handle would read "End".
const char* SampleEnvelopeView::stageHandleLabel (int handle) noexcept
{
    static const char* const labels[] = { "St", "A", "D", "S", "R", "End" };
    return labels[std::clamp (handle, (int) startMarker, (int) endMarker) - startMarker];
}

// Near an edge the box is shifted inward, but handleAt still measures from the unshifted
// handlePosition.
juce::Rectangle<float> SampleEnvelopeView::stageHandleBounds (int handle) const noexcept
{
    const juce::Font font (labelFontHeight, juce::Font::bold);
    const auto width = std::max (stageHandleDiameter, font.getStringWidthFloat (stageHandleLabel (handle)) + 2.0f * labelPadding);
    return juce::Rectangle<float> (width, stageHandleDiameter)
        .withCentre (handlePosition (handle))
        .constrainedWithin (getLocalBounds().toFloat());
}

void SampleEnvelopeView::paintHandles (juce::Graphics& g) const
{
    const auto markerColour = Palette::textDim.brighter (0.3f);
    g.setFont (juce::Font (labelFontHeight, juce::Font::bold));

    for (int handle = startMarker; handle <= endMarker; ++handle)
    {
        const auto box = stageHandleBounds (handle);
        const auto isMarker = handle == startMarker || handle == endMarker;
        g.setColour (isMarker ? markerColour : layerColour);
        g.fillRoundedRectangle (box, box.getHeight() * 0.5f);
        g.setColour (juce::Colours::black);
        g.drawText (stageHandleLabel (handle), box, juce::Justification::centred, false);
    }

    g.setColour (layerColour.brighter (0.3f).withAlpha (curveHandleAlpha));

    for (const auto& h : curveHandles)
        g.fillEllipse (juce::Rectangle<float> (curveHandleDiameter, curveHandleDiameter).withCentre (h));
}

// Markers get a solid line and stage points a dashed one. Curve handles and no handle match
// neither branch and draw nothing.
void SampleEnvelopeView::paintActiveHandleMark (juce::Graphics& g) const
{
    if (activeHandle == startMarker || activeHandle == endMarker)
    {
        const auto x = points[activeHandle == startMarker ? 0 : 5].x;
        g.setColour (juce::Colours::white.withAlpha (markerLineAlpha));
        g.drawLine (x, plotY, x, bottom(), 1.5f);
    }
    else if (activeHandle >= attackPoint && activeHandle <= releasePoint)
    {
        static const float dashes[] = { 4.0f, 4.0f };
        const auto x = points[(size_t) (activeHandle - startMarker)].x;
        g.setColour (layerColour.withAlpha (stageLineAlpha));
        g.drawDashedLine ({ x, plotY, x, bottom() }, dashes, 2, 1.2f);
    }
}

// The position is divided by the sample's length, so the length must be positive. Only voiceA is
// shown, although the timer repaints for voiceB as well.
void SampleEnvelopeView::paintPlayhead (juce::Graphics& g) const
{
    const auto length = layer.getSample().length();

    if (!layer.voiceA.active || length <= 0)
        return;

    const auto fraction = std::clamp (layer.voiceA.position.get() / length, 0.0, 1.0);
    const auto x = plotX + plotW * (float) fraction;
    g.setColour (juce::Colours::white.withAlpha (playheadAlpha));
    g.drawLine (x, plotY, x, bottom(), 2.0f);
}

void SampleEnvelopeView::paintFlash (juce::Graphics& g) const
{
    if (flash <= 0.0f)
        return;

    const juce::Rectangle<float> border (1.5f, 1.5f, std::max ((float) getWidth() - 3.0f, 0.0f),
                                         std::max ((float) getHeight() - 3.0f, 0.0f));
    g.setColour (layerColour.withAlpha (flash));
    g.drawRoundedRectangle (border, cornerRadius, 3.0f);
}

// Accepts startMarker to tailCurve only; none would index before the first point.
juce::Point<float> SampleEnvelopeView::handlePosition (int handle) const noexcept
{
    if (handle <= endMarker)
        return points[(size_t) (handle - startMarker)];

    return curveHandles[(size_t) (handle - attackCurve)];
}

int SampleEnvelopeView::handleAt (juce::Point<float> position) const noexcept
{
    auto nearest = (int) none;
    auto nearestDistance = handleGrabRadius;

    for (int handle = startMarker; handle <= tailCurve; ++handle)
    {
        const auto distance = handlePosition (handle).getDistanceFrom (position);

        // The strict comparison leaves a tie with the earlier handle, so a stage point wins over a
        // curve handle at the same distance. A handle exactly at the grab radius is not picked.
        if (distance < nearestDistance)
        {
            nearest = handle;
            nearestDistance = distance;
        }
    }

    return nearest;
}

void SampleEnvelopeView::mouseDown (const juce::MouseEvent& event)
{
    layoutPoints();
    activeHandle = handleAt (event.position);
}

void SampleEnvelopeView::mouseDrag (const juce::MouseEvent& event)
{
    if (activeHandle == none)
        return;

    // The points are read back as times, so they must describe the layer as it is now.
    layoutPoints();
    const auto mouse = event.position;

    switch (activeHandle)
    {
        case startMarker: dragStartMarker (mouse); break;
        case attackPoint: dragAttackPoint (mouse); break;
        case decayPoint: dragDecayPoint (mouse); break;
        case sustainPoint: dragSustainPoint (mouse); break;
        case releasePoint: dragReleasePoint (mouse); break;
        case endMarker: dragEndMarker (mouse); break;
        default: dragCurveHandle (activeHandle - attackCurve, mouse); break;
    }

    repaint();
}

void SampleEnvelopeView::mouseUp (const juce::MouseEvent&)
{
    activeHandle = none;
    repaint();
}

void SampleEnvelopeView::dragStartMarker (juce::Point<float> mouse)
{
    layer.params.sampleStartMs = (float) msAtX (mouse.x);
}

// Moves the boundary between attack and decay while the decay point stays where it is, unless a
// parameter limit intervenes. With the start at 0, decay ending at 100 and a gap of 8, a mouse at
// 40 gives attack 40 and decay 60; a mouse at 98 is held at 92.
void SampleEnvelopeView::dragAttackPoint (juce::Point<float> mouse)
{
    auto& envelope = layer.params.envelope;
    const auto decayEnd = msAtX (points[2].x);
    const auto attackEnd = std::min (decayEnd - minGapMs, msAtX (mouse.x));
    envelope.attackMs = (float) clampMs (attackEnd - layer.params.sampleStartMs, attackInfo);
    envelope.decayMs = (float) clampMs (decayEnd - attackEnd, decayInfo);
    envelope.attackLevel = levelAtY (mouse.y);
}

void SampleEnvelopeView::dragDecayPoint (juce::Point<float> mouse)
{
    auto& envelope = layer.params.envelope;
    const double attackEnd = layer.params.sampleStartMs + envelope.attackMs;
    const auto earliest = attackEnd + minGapMs;
    const auto mouseMs = msAtX (mouse.x);
    // The lower limit wins when the neighbours leave no room. With attack ending at 20, a gap of 8
    // and sustain at 100, the point moves within 28..92; with sustain at 30 the upper limit of 22
    // is raised to 28.
    const auto decayEnd = earliest > mouseMs ? earliest : std::min (std::max (msAtX (points[3].x) - minGapMs, earliest), mouseMs);
    envelope.decayMs = (float) clampMs (decayEnd - attackEnd, decayInfo);
    envelope.decayLevel = levelAtY (mouse.y);
}

void SampleEnvelopeView::dragSustainPoint (juce::Point<float> mouse)
{
    auto& envelope = layer.params.envelope;
    envelope.sustainLevel = levelAtY (mouse.y);
    const auto earliest = decayEndMs + minGapMs;
    const auto mouseMs = msAtX (mouse.x);
    const auto releaseEnd = msAtX (points[4].x);
    const auto sustainEnd = earliest > mouseMs ? earliest : std::min (std::max (releaseEnd - minGapMs, earliest), mouseMs);
    layer.params.sustainMarkerMs = (float) sustainEnd;
    // Recomputes the release so that its end stays in place as the sustain point moves. With the
    // release ending at 300, moving sustain to 200 sets a release of 100, within the parameter's
    // range.
    envelope.releaseMs = (float) clampMs (releaseEnd - sustainEnd, releaseInfo);
}

void SampleEnvelopeView::dragReleasePoint (juce::Point<float> mouse)
{
    auto& envelope = layer.params.envelope;
    const auto sustainEnd = msAtX (points[3].x);
    const auto earliest = sustainEnd + minGapMs;
    const auto mouseMs = msAtX (mouse.x);
    const auto releaseEnd =
        earliest > mouseMs ? earliest : std::min (std::max (msAtX (points[5].x) - minGapMs, earliest), mouseMs);
    envelope.releaseMs = (float) clampMs (releaseEnd - sustainEnd, releaseInfo);
    envelope.releaseLevel = levelAtY (mouse.y);
}

void SampleEnvelopeView::dragEndMarker (juce::Point<float> mouse)
{
    // The limit is capped at the span, so a release point close to the right edge cannot push the
    // marker past it. With a span of 1000, a gap of 15 and release at 990, the marker is held at
    // 1000.
    const auto earliest = std::min (msAtX (points[4].x) + minGapMs, spanMs);
    const auto mouseMs = msAtX (mouse.x);
    layer.params.sampleEndMs = (float) (earliest > mouseMs ? earliest : mouseMs);
}

void SampleEnvelopeView::dragCurveHandle (int segmentIndex, juce::Point<float> mouse)
{
    const auto s = segment (segmentIndex);
    const auto rise = s.toLevel - s.fromLevel;
    // The mouse height becomes a fraction of the segment's rise, and the signs cancel for a
    // falling one: from 1.0 to 0.5, level 0.75 gives -0.25 / -0.5 = 0.5. On a flat segment height
    // means nothing, so 0.5 is used.
    const auto value =
        std::abs (rise) <= flatSegmentLevels ? 0.5f : std::clamp ((levelAtY (mouse.y) - s.fromLevel) / rise, 0.0f, 1.0f);
    s.shape = shapeFromValue (value, s.bias);

    const auto width = s.to.x - s.from.x;

    // A segment at most one pixel wide has no usable horizontal position, so its bias is left
    // alone.
    if (width > 1.0f)
        s.bias = std::clamp ((mouse.x - s.from.x) / width, minBias, maxBias);
}

void SampleEnvelopeView::timerCallback()
{
    // Reads and clears the flag in one atomic step, so a trigger set in between is not lost.
    // Several triggers within one tick give a single flash.
    const auto triggered = layer.triggerFlag.exchange (false);
    const auto flashBefore = flash;

    if (triggered)
        flash = 1.0f;

    // The fade starts in the tick of the trigger, so the first value painted is 0.94; the flash
    // reaches 0 after 17 ticks, about 560 ms.
    if (flash > 0.0f)
        flash = std::max (flash - flashStepPerTick, 0.0f);

    // Comparing with the previous value gives one last repaint when the flash reaches 0, which
    // removes the border. The trigger is tested too because a retrigger at 0.94 leaves the value
    // unchanged.
    if (triggered || flash != flashBefore || layer.voiceA.active || layer.voiceB.active)
        repaint();
}
