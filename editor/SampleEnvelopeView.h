#pragma once

#include <array>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/Layer.h"
#include "WaveformColumnCache.h"

/** One layer's sample drawn as a min/max waveform (one pair per pixel column, computed once per
    sample and width) with its five-stage envelope laid over it on a common time axis.

    Dragging edits the layer directly: the start and end markers, the four stage points and one
    curve handle per segment, whose height sets the segment's shape and whose position along the
    segment sets its bias. A 33 ms timer moves the playhead while a voice sounds and flashes the
    border when the layer is triggered; the view stores no envelope data of its own.
*/
class SampleEnvelopeView : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr float flashStepPerTick = 0.06f;
    static constexpr float plotMargin = 8.0f;
    static constexpr float handleGrabRadius = 10.0f;
    static constexpr double emptySpanMs = 500.0;
    static constexpr double gapFractionOfSpan = 0.015;
    static constexpr double minGapFloorMs = 8.0;

    /** The draggable handles, in the order that wins ties when picking one. */
    enum Handle : int
    {
        none = 0,
        startMarker,
        attackPoint,
        decayPoint,
        sustainPoint,
        releasePoint,
        endMarker,
        attackCurve,
        decayCurve,
        sustainCurve,
        releaseCurve,
        tailCurve
    };

    /** The extremes of the samples drawn in one pixel column; both include 0. */
    using WaveColumn = WaveformColumnCache::Column;

    SampleEnvelopeView (Layer& layer, juce::Colour layerColour);

    /** Computes the time axis and the positions of every handle from the layer. */
    void layoutPoints();

    /** The label drawn in a stage handle (the markers and the four stage points). */
    [[nodiscard]] static const char* stageHandleLabel (int handle) noexcept;

    /** Where a stage handle is drawn: a dot, or a pill wide enough for its label, moved inward
        where it would stick out of the view. */
    [[nodiscard]] juce::Rectangle<float> stageHandleBounds (int handle) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** Takes the layer's trigger flag into the border flash, fades the flash, and repaints only
        while something moves: the flash or a sounding voice's playhead. */
    void timerCallback() override;

    /** The shape whose curve passes through value (0..1) at its bias: the inverse of curvePoint. */
    [[nodiscard]] static float shapeFromValue (float value, float bias) noexcept;

    /** How many samples each pixel column of the waveform covers (at least 1). */
    [[nodiscard]] int samplesPerColumn() const noexcept;

    /** The waveform's columns for the current size and sample, computed only when the width or
        the sample has changed since they were last asked for; empty without a sample. */
    const std::vector<WaveColumn>& waveformColumns();

    /** How many times the waveform's columns have been computed. */
    [[nodiscard]] int getWaveformComputeCount() const noexcept { return waveform.getComputeCount(); }

    [[nodiscard]] float getFlash() const noexcept { return flash; }
    [[nodiscard]] int getActiveHandle() const noexcept { return activeHandle; }
    [[nodiscard]] const std::array<juce::Point<float>, 6>& getPoints() const noexcept { return points; }
    [[nodiscard]] const std::array<juce::Point<float>, 5>& getCurveHandles() const noexcept { return curveHandles; }
    [[nodiscard]] juce::Rectangle<float> getPlotBounds() const noexcept { return { plotX, plotY, plotW, plotH }; }
    [[nodiscard]] double getSpanMs() const noexcept { return spanMs; }
    [[nodiscard]] double getMinGapMs() const noexcept { return minGapMs; }

private:
    /** One envelope segment between two stage points, with the layer fields that shape it. */
    struct Segment
    {
        juce::Point<float> from, to;
        float fromLevel, toLevel;
        RelaxedAtomic<float>& shape;
        RelaxedAtomic<float>& bias;
    };

    [[nodiscard]] Segment segment (int index) const;
    [[nodiscard]] float curveY (const Segment& s, float curveValue) const noexcept;
    [[nodiscard]] float xForMs (double ms) const noexcept;
    [[nodiscard]] float yForLevel (float level) const noexcept;
    [[nodiscard]] double msAtX (float x) const noexcept;
    [[nodiscard]] float levelAtY (float y) const noexcept;
    [[nodiscard]] float bottom() const noexcept { return plotY + plotH; }

    void updatePlotBounds() noexcept;
    [[nodiscard]] int columnCount() const noexcept;
    void updateSpan() noexcept;
    [[nodiscard]] int handleAt (juce::Point<float> position) const noexcept;
    [[nodiscard]] juce::Point<float> handlePosition (int handle) const noexcept;

    void dragStartMarker (juce::Point<float> mouse);
    void dragAttackPoint (juce::Point<float> mouse);
    void dragDecayPoint (juce::Point<float> mouse);
    void dragSustainPoint (juce::Point<float> mouse);
    void dragReleasePoint (juce::Point<float> mouse);
    void dragEndMarker (juce::Point<float> mouse);
    void dragCurveHandle (int segmentIndex, juce::Point<float> mouse);

    void paintGrid (juce::Graphics& g) const;
    void paintWaveform (juce::Graphics& g);
    void paintEnvelope (juce::Graphics& g) const;
    void paintHandles (juce::Graphics& g) const;
    void paintActiveHandleMark (juce::Graphics& g) const;
    void paintPlayhead (juce::Graphics& g) const;
    void paintFlash (juce::Graphics& g) const;

    Layer& layer;
    const juce::Colour layerColour;
    float flash = 0.0f;
    int activeHandle = none;
    std::array<juce::Point<float>, 6> points;
    std::array<juce::Point<float>, 5> curveHandles;
    float plotX = plotMargin, plotY = plotMargin, plotW = 0.0f, plotH = 0.0f;
    double spanMs = emptySpanMs;
    double decayEndMs = 0.0;
    double minGapMs = minGapFloorMs;
    WaveformColumnCache waveform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEnvelopeView)
};
