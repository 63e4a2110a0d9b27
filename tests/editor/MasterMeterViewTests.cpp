#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "editor/MasterMeterView.h"
#include "support/TestAudio.h"

namespace
{
const juce::Colour red (0xffff3b30);
const juce::Colour amber (0xffffaa00);
const juce::Colour green (0xff00e599);
const juce::Colour track (MasterMeterView::trackArgb);

/** A meter 139 x 40 whose bars are 120 wide: the left bar is rows 0..11, the gap rows 12 and 13,
    the right bar rows 14..25; the clip sign lies at x 123..138 beside them and the scale below. */
class MasterMeterViewTest : public ::testing::Test
{
protected:
    static constexpr int width = 120;
    static constexpr int height = 40;
    static constexpr int leftBarRow = 6;
    static constexpr int rightBarRow = 20;

    MasterMeterViewTest()
    {
        meter.setBounds (0, 0, width + MasterMeterView::clipSignGap + MasterMeterView::clipSignWidth, height);
    }

    /** Before each tick the audio thread meters one block whose channels peak at these levels. */
    void feed (float leftPeak, float rightPeak, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            meterBlock (leftPeak, rightPeak);
            meter.timerCallback();
        }
    }

    void meterBlock (float leftPeak, float rightPeak)
    {
        juce::AudioBuffer<float> block (2, 16);
        block.clear();
        block.setSample (0, 5, leftPeak);
        block.setSample (1, 9, -rightPeak);
        processor.getMasterSection().updateMeter (block);
    }

    [[nodiscard]] juce::Image snapshot() { return meter.createComponentSnapshot (meter.getLocalBounds()); }

    /** A peak mark, white at alpha 217 over part of a pixel, lifts that pixel well above the bar's dark fill. */
    static bool showsPeakMark (const juce::Image& image, int x, int row)
    {
        return image.getPixelAt (x, row).getBrightness() > track.getBrightness() + 0.2f;
    }

    ThudcraftAudioProcessor processor;
    MasterMeterView meter{ processor };
};

TEST_F (MasterMeterViewTest, StartsSilentWithEmptyBarsAndPeakMarksAtTheLeftEdge)
{
    EXPECT_EQ (meter.getTimerInterval(), 33);

    for (const auto* side : { &meter.leftSide(), &meter.rightSide() })
    {
        EXPECT_EQ (side->level, 0.0f);
        EXPECT_EQ (side->peak, 0.0f);
        EXPECT_EQ (side->hold, 0);
    }

    // Silence and levels at or below -60 dB show the same: an empty bar with its mark at x = 0.
    for (const auto level :
         { 0.0f, juce::Decibels::decibelsToGain (-60.0f, -100.0f), juce::Decibels::decibelsToGain (-80.0f, -100.0f) })
    {
        SCOPED_TRACE (level);
        MasterMeterView fresh (processor);
        fresh.setBounds (meter.getBounds());
        meterBlock (level, level);
        fresh.timerCallback();

        const auto image = fresh.createComponentSnapshot (fresh.getLocalBounds());
        for (const auto row : { leftBarRow, rightBarRow })
        {
            EXPECT_TRUE (showsPeakMark (image, 0, row));
            EXPECT_EQ (image.getPixelAt (2, row), track);
            EXPECT_EQ (image.getPixelAt (width - 3, row), track);
        }
    }
}

TEST_F (MasterMeterViewTest, LevelsRiseAtOnceAndFallBy085PerTick)
{
    feed (0.3f, 0.05f);
    feed (0.8f, 0.4f);
    EXPECT_EQ (meter.leftSide().level, 0.8f);
    EXPECT_EQ (meter.rightSide().level, 0.4f);

    auto expectedLeft = 0.8f;
    auto expectedRight = 0.4f;
    for (int tick = 1; tick <= 60; ++tick)
    {
        SCOPED_TRACE (tick);
        // A block peak below the level, even just below, does not hold it up.
        feed (0.0f, expectedRight * 0.95f);
        expectedLeft *= 0.85f;
        expectedRight *= 0.85f;
        EXPECT_FLOAT_EQ (meter.leftSide().level, expectedLeft);
        EXPECT_FLOAT_EQ (meter.rightSide().level, expectedRight);
    }
}

TEST_F (MasterMeterViewTest, PeakHoldsFor45TicksThenFallsBy095PerTick)
{
    feed (0.5f, 0.5f);
    feed (0.9f, 0.9f);
    EXPECT_EQ (meter.leftSide().peak, 0.9f);
    EXPECT_EQ (meter.leftSide().hold, 0);

    for (int tick = 1; tick <= 45; ++tick)
    {
        SCOPED_TRACE (tick);
        feed (0.0f, 0.0f);
        EXPECT_EQ (meter.leftSide().hold, tick);
        EXPECT_EQ (meter.leftSide().peak, 0.9f);
        EXPECT_EQ (meter.rightSide().peak, 0.9f);
    }

    auto expectedPeak = 0.9f;
    for (int tick = 46; tick <= 50; ++tick)
    {
        SCOPED_TRACE (tick);
        feed (0.0f, 0.0f);
        expectedPeak *= 0.95f;
        EXPECT_EQ (meter.leftSide().hold, tick);
        EXPECT_FLOAT_EQ (meter.leftSide().peak, expectedPeak);
        EXPECT_FLOAT_EQ (meter.rightSide().peak, expectedPeak);
    }
}

TEST_F (MasterMeterViewTest, OnlyALevelReachingThePeakRestartsTheHold)
{
    feed (0.9f, 0.9f);
    feed (0.0f, 0.0f, 10);
    ASSERT_EQ (meter.leftSide().hold, 10);

    // Below the held peak: the hold keeps counting on that side only.
    feed (0.6f, 0.9f);
    EXPECT_EQ (meter.leftSide().level, 0.6f);
    EXPECT_EQ (meter.leftSide().hold, 11);
    EXPECT_EQ (meter.leftSide().peak, 0.9f);
    EXPECT_EQ (meter.rightSide().hold, 0);

    // Reaching the peak again holds it anew.
    feed (0.9f, 0.9f);
    EXPECT_EQ (meter.leftSide().hold, 0);

    // A steady peak keeps the mark up well past the hold time: the level drops below it for one
    // tick at most before the next block peak lifts it back.
    feed (0.9f, 0.9f, 3 * 45);
    EXPECT_LE (meter.leftSide().hold, 1);
    EXPECT_EQ (meter.leftSide().peak, 0.9f);
}

TEST_F (MasterMeterViewTest, BarColourChangesAboveMinus9AndMinus3Db)
{
    struct Case
    {
        float db;
        juce::Colour colour;
    };
    const Case cases[] = { { 3.0f, red },    { 0.0f, red },    { -2.9f, red },    { -3.1f, amber }, { -6.0f, amber },
                           { -8.9f, amber }, { -9.1f, green }, { -12.0f, green }, { -40.0f, green } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        const auto level = juce::Decibels::decibelsToGain (c.db);

        for (const auto leftIsLoud : { true, false })
        {
            SCOPED_TRACE (leftIsLoud ? "left" : "right");
            MasterMeterView fresh (processor);
            fresh.setBounds (meter.getBounds());
            meterBlock (leftIsLoud ? level : 0.0f, leftIsLoud ? 0.0f : level);
            fresh.timerCallback();

            const auto image = fresh.createComponentSnapshot (fresh.getLocalBounds());
            EXPECT_EQ (image.getPixelAt (3, leftBarRow), leftIsLoud ? c.colour : track);
            EXPECT_EQ (image.getPixelAt (3, rightBarRow), leftIsLoud ? track : c.colour);
        }
    }
}

TEST_F (MasterMeterViewTest, BarLengthFollowsTheDbScaleFromMinus60To0)
{
    struct Case
    {
        float db;
        int filledTo; // (dB + 60) / 60 x 120
    };
    const Case cases[] = { { -30.0f, 60 }, { -45.0f, 30 }, { -6.0f, 108 }, { -54.0f, 12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        MasterMeterView fresh (processor);
        fresh.setBounds (meter.getBounds());
        meterBlock (juce::Decibels::decibelsToGain (c.db), juce::Decibels::decibelsToGain (c.db));
        fresh.timerCallback();

        const auto image = fresh.createComponentSnapshot (fresh.getLocalBounds());
        for (const auto row : { leftBarRow, rightBarRow })
        {
            EXPECT_NE (image.getPixelAt (c.filledTo - 3, row), track);
            EXPECT_EQ (image.getPixelAt (c.filledTo + 3, row), track);
            EXPECT_TRUE (showsPeakMark (image, c.filledTo, row));
        }
        EXPECT_EQ (image.getPixelAt (c.filledTo - 3, 12).getAlpha(), 0) << "gap between the bars";
        EXPECT_EQ (image.getPixelAt (c.filledTo - 3, 13).getAlpha(), 0) << "gap between the bars";
    }
}

TEST_F (MasterMeterViewTest, FullScaleFillsBothBarsRedThenTheyFallWhileThePeakMarksStay)
{
    // A steady level holds the bars still, tick after tick.
    for (int tick = 0; tick < 5; ++tick)
    {
        feed (1.0f, 1.0f);
        EXPECT_EQ (meter.leftSide().level, 1.0f) << tick;
        EXPECT_EQ (meter.rightSide().level, 1.0f) << tick;
    }

    auto image = snapshot();
    for (const auto row : { leftBarRow, rightBarRow })
    {
        EXPECT_EQ (image.getPixelAt (3, row), red);
        EXPECT_EQ (image.getPixelAt (width - 4, row), red);
    }

    // Ten ticks of silence: 0.85^10 is -14.1 dB, so the bars end near x = 91.8 and turn green.
    feed (0.0f, 0.0f, 10);
    image = snapshot();
    for (const auto row : { leftBarRow, rightBarRow })
    {
        EXPECT_EQ (image.getPixelAt (3, row), green);
        EXPECT_EQ (image.getPixelAt (89, row), green);
        EXPECT_EQ (image.getPixelAt (95, row), track);
        EXPECT_TRUE (showsPeakMark (image, width - 1, row));
    }

    // After the hold the peak marks fall too: 0.95^20 is -8.9 dB, near x = 102.2.
    feed (0.0f, 0.0f, 35 + 20);
    image = snapshot();
    for (const auto row : { leftBarRow, rightBarRow })
    {
        EXPECT_FALSE (showsPeakMark (image, width - 1, row));
        EXPECT_TRUE (showsPeakMark (image, 102, row));
    }
}
TEST_F (MasterMeterViewTest, TheClipSignLightsAtZeroDbfsAndHoldsUntilTheMeterIsClicked)
{
    const auto sign = meter.clipSignBounds().getCentre();
    ASSERT_GE (sign.x, width) << "the sign lies beside the bars";

    // Just under full scale is not a clip.
    feed (0.99f, 0.5f);
    EXPECT_FALSE (meter.hasClipped());
    EXPECT_NE (snapshot().getPixelAt (sign.x, sign.y), red);

    feed (0.5f, 1.0f);
    EXPECT_TRUE (meter.hasClipped());

    // Long after the bars and peak marks have fallen back, the sign still says so.
    feed (0.0f, 0.0f, 400);
    EXPECT_LT (meter.rightSide().peak, 0.001f);
    EXPECT_EQ (snapshot().getPixelAt (sign.x, sign.y), red);

    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), sign.toFloat(),
                                  juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &meter, &meter,
                                  juce::Time::getCurrentTime(), sign.toFloat(), juce::Time::getCurrentTime(), 1, false);
    meter.mouseDown (click);
    EXPECT_FALSE (meter.hasClipped());
    EXPECT_NE (snapshot().getPixelAt (sign.x, sign.y), red);
}

TEST_F (MasterMeterViewTest, ClickingClearsTheAudioThreadsClipToo)
{
    feed (1.0f, 0.0f);
    ASSERT_TRUE (meter.hasClipped());

    meter.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &meter, &meter, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE (processor.getMasterSection().hasClipped());

    // The next tick does not bring the old clip back; a new one lights the sign again.
    feed (0.5f, 0.5f);
    EXPECT_FALSE (meter.hasClipped());
    feed (0.5f, 1.0f);
    EXPECT_TRUE (meter.hasClipped());
}

TEST_F (MasterMeterViewTest, TheScaleMarksStandUnderTheirLevels)
{
    // Each mark's label is drawn in the dim text colour under the bar position of its level.
    const auto image = snapshot();
    const auto labelTop = MasterMeterView::barsHeight + 1;
    for (const auto db : MasterMeterView::scaleMarksDb)
    {
        SCOPED_TRACE (db);
        const auto x = juce::roundToInt ((db + 60.0f) / 60.0f * width);
        int inked = 0;
        for (int column = x - 9; column <= x + 1; ++column)
            for (int row = labelTop; row < height; ++row)
                if (juce::isPositiveAndBelow (column, width) && image.getPixelAt (column, row).getBrightness() > 0.3f)
                    ++inked;
        EXPECT_GT (inked, 4);
    }
}

/** A single sample peak in a kick: where it was put, how loud the processor played it, and what
    the meter's bar showed at its first tick after the block that held it. */
struct SinglePeak
{
    int at = 0;
    float outputDb = 0.0f, shownDb = -100.0f;
    bool awaitingTick = false;
};

/** Plays a -40 dBFS sine with single samples at peakDb at the given places, in blocks of
    blockSize, and ticks the meter every 33 ms of audio rendered, as its timer would. */
std::vector<SinglePeak> playSinglePeaks (double rate, int blockSize, std::vector<SinglePeak> peaks, float peakDb)
{
    constexpr double seconds = 0.5;
    auto kick = test::sine (80.0, seconds, rate, juce::Decibels::decibelsToGain (-40.0f));
    for (const auto& peak : peaks)
        kick.setSample (0, peak.at, juce::Decibels::decibelsToGain (peakDb));

    test::Rig rig (rate, blockSize);
    rig.load (0, kick, rate);
    rig.layer (0).params.envelope.attackMs = 0.0f;
    MasterMeterView meter (rig.processor);
    rig.noteOn();

    const auto samplesPerTick = MasterMeterView::timerIntervalMs * rate / 1000.0;
    auto nextTick = samplesPerTick;

    for (int rendered = 0; rendered + blockSize <= kick.getNumSamples(); rendered += blockSize)
    {
        const auto block = rig.render (blockSize);
        const auto blockEnd = rendered + blockSize;

        for (auto& peak : peaks)
            if (juce::isPositiveAndBelow (peak.at - rendered, blockSize))
            {
                peak.outputDb = juce::Decibels::gainToDecibels (std::abs (block.getSample (0, peak.at - rendered)));
                peak.awaitingTick = true;
            }

        for (; nextTick <= blockEnd; nextTick += samplesPerTick)
        {
            meter.timerCallback();
            for (auto& peak : peaks)
                if (std::exchange (peak.awaitingTick, false))
                    peak.shownDb = juce::Decibels::gainToDecibels (meter.leftSide().level);
        }
    }

    return peaks;
}

TEST (MasterMeterViewPlaying, ASinglePeakInAStreamOfQuietBlocksShowsAtItsLevelOnTheNextTick)
{
    // The bar must reach the sample peak whether its block was the last one before a tick or
    // several blocks earlier, at small, middle and large host blocks, at 44.1 and 96 kHz.
    constexpr float peakDb = -1.6f;
    struct Case
    {
        double rate;
        int blockSize;
    };
    const Case cases[] = { { 44100.0, 64 }, { 44100.0, 256 }, { 44100.0, 2048 },
                           { 96000.0, 64 }, { 96000.0, 256 }, { 96000.0, 2048 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, blocks of " << c.blockSize);

        // Peaks 120 ms apart from 100 ms on, each first, inside or last in its block; between
        // them the bar falls some 5 dB, so each peak has to lift it again.
        std::vector<SinglePeak> peaks;
        for (const auto inBlock : { 0, c.blockSize / 2 - 3, c.blockSize - 1 })
        {
            const auto block = (int) std::ceil ((0.1 + 0.12 * (double) peaks.size()) * c.rate / c.blockSize);
            peaks.push_back ({ block * c.blockSize + inBlock });
        }

        for (const auto& peak : playSinglePeaks (c.rate, c.blockSize, peaks, peakDb))
        {
            SCOPED_TRACE (::testing::Message() << "peak at " << peak.at);
            // The processor plays the kick as it is: the peak comes out where it was put, at its level.
            ASSERT_NEAR (peak.outputDb, peakDb, 0.01f);

            // The bar should show that very sample peak; 0.5 dB is the accuracy asked of the
            // meter, while a block the meter missed leaves it some 5 to 15 dB low, wherever the
            // bar had fallen to.
            EXPECT_NEAR (peak.shownDb, peakDb, 0.5f);
        }
    }
}
} // namespace
