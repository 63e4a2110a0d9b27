#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"

/** The stereo output meter of the top bar: two horizontal bars on a -60..0 dBFS scale, the
    scale's marks under them and a clip sign at their right end.

    Peak-program ballistics on sample peaks: at each timer tick the meter takes the highest sample
    peak of each channel since the last tick (the audio thread accumulates it over every block in
    between, so no block goes unseen). A bar jumps up to a higher peak at once and otherwise falls
    by levelFallFactor per tick; a peak mark follows the bar up, holds for peakHoldTicks and then
    falls by peakFallFactor per tick. The clip sign lights when the audio thread reports an output
    sample at or above 0 dBFS and stays lit until the meter is clicked.
*/
class MasterMeterView : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    static constexpr int barsHeight = 26;
    static constexpr int barGap = 2;
    static constexpr int clipSignWidth = 16;
    static constexpr int clipSignGap = 3;
    static constexpr float scaleFontHeight = 10.0f;
    static constexpr std::array<int, 4> scaleMarksDb{ -48, -24, -12, 0 };
    static constexpr int timerIntervalMs = 33;
    static constexpr float levelFallFactor = 0.85f;
    static constexpr float peakFallFactor = 0.95f;
    static constexpr int peakHoldTicks = 45;
    static constexpr float floorDb = -60.0f;
    static constexpr float redAboveDb = -3.0f;
    static constexpr float amberAboveDb = -9.0f;
    static constexpr juce::uint32 redArgb = 0xffff3b30;
    static constexpr juce::uint32 amberArgb = 0xffffaa00;
    static constexpr juce::uint32 greenArgb = 0xff00e599;
    static constexpr juce::uint8 peakMarkAlpha = 217;
    static constexpr juce::uint32 trackArgb = 0xff262b3a;

    /** What one bar shows: its level and peak mark (linear gain) and the ticks the peak has held. */
    struct Side
    {
        float level = 0.0f;
        float peak = 0.0f;
        int hold = 0;
    };

    explicit MasterMeterView (ThudcraftAudioProcessor& processor);

    /** Takes the highest sample peaks since the last tick into both bars and repaints. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    void mouseDown (const juce::MouseEvent&) override;

    [[nodiscard]] const Side& leftSide() const noexcept { return left; }
    [[nodiscard]] const Side& rightSide() const noexcept { return right; }

    /** Whether an output sample has reached 0 dBFS since the meter was last clicked, as of the last tick. */
    [[nodiscard]] bool hasClipped() const noexcept { return clipped; }

    /** Where the bars lie: the left one on top, the right one below, the clip sign to their right. */
    [[nodiscard]] juce::Rectangle<int> barsBounds() const noexcept;
    [[nodiscard]] juce::Rectangle<int> clipSignBounds() const noexcept;

private:
    static void advance (Side& side, float peakSinceLastTick) noexcept;
    static float levelDb (float level) noexcept;

    /** Where a level lies on the bar: 0 at -60 dB or below (and for silence), 1 at 0 dB and above. */
    static float barFraction (float level) noexcept;

    /** Red above -3 dB, amber above -9 dB, green below. */
    static juce::Colour barColour (float level) noexcept;

    static void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, const Side& side);
    void paintScale (juce::Graphics& g) const;
    void paintClipSign (juce::Graphics& g) const;

    ThudcraftAudioProcessor& processor;
    Side left, right;
    bool clipped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterMeterView)
};
