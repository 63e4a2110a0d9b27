/*
 * Tests how an envelope view reduces a layer's sample to one minimum and maximum per plot column,
 * and when it keeps that result between paints. The first test checks the columns against
 * hand-placed spikes. The second compares pictures with those of a newly made view, which has
 * nothing stored, and the third counts computations. Samples reach the view through wav files
 * loaded into the layer it refers to, and a snapshot is what makes it paint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "editor/Palette.h"
#include "editor/SampleEnvelopeView.h"
#include "support/TestAudio.h"

namespace
{
// An 816 x 188 view has a plot 800 pixels wide.
constexpr int viewWidth = 816;
// The height plays no part in the columns, so tests may change it without a new computation.
constexpr int viewHeight = 188;
constexpr float plotWidth = 800.0f;
constexpr double fileRate = 48000.0;

/** A view of layer 0 at 816 x 188, and a folder for the samples it shows. */
class SampleEnvelopeViewWaveform : public ::testing::Test
{
protected:
    SampleEnvelopeViewWaveform() { view.setBounds (0, 0, viewWidth, viewHeight); }

    /** Writes audio into the named file, replacing what it held, and loads it into the layer. */
    bool load (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        // Reusing a name replaces the file, so a test can load different audio from the same path.
        return layer.loadSample (test::writeWav (folder.file (name), audio, fileRate), rig.processor.getFormatManager());
    }

    // Paints the view at once into a new image, so no window or message loop is needed and earlier
    // pictures stay unchanged.
    static juce::Image picture (SampleEnvelopeView& v) { return v.createComponentSnapshot (v.getLocalBounds()); }

    /** How many pixels differ between two pictures; all of them when the sizes differ. */
    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // Pictures of different sizes count as wholly different. Between widths 816 and 517 at
        // height 188, the result is 816 * 188 = 153408.
        if (a.getBounds() != b.getBounds())
            return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    }

    test::TempFolder folder;
    test::Rig rig{ 48000.0, 64 };
    // Refers to a layer owned by the rig, and the view refers to it in turn. The rig must
    // therefore be declared before both, so that it is destroyed after them.
    Layer& layer = rig.layer (0);
    SampleEnvelopeView view{ layer, Palette::layer[0] };
};

// Describes a silent sample with a few spikes, given as sample index and value, and the columns
// they should change. Columns not named are expected to equal a default WaveColumn.
struct WaveformCase
{
    const char* name;
    int length;
    int samplesPerColumn;
    std::vector<std::pair<int, float>> spikes;
    std::vector<std::pair<int, SampleEnvelopeView::WaveColumn>> nonZeroColumns;
};

TEST_F (SampleEnvelopeViewWaveform, TakesTheExtremesOfEqualRunsOfSamplesPerColumn)
{
    // The run length is the sample length divided by 800, rounded down but at least 1: 48000 gives
    // 60, 300 gives 1 and 2500 gives 3. In the first case index 599 falls in column 9, 600 and 659
    // in column 10, and 660 in column 11. With 2500 samples, 800 * 3 = 2400 are drawn. A column of
    // one sample still includes zero, so -0.5 alone gives the range -0.5 to 0.
    const std::vector<WaveformCase> cases{
        { "1 s at 48 kHz",
          48000,
          60,
          { { 599, 0.2f }, { 600, 0.8f }, { 659, -0.6f }, { 660, 0.3f } },
          { { 9, { 0.0f, 0.2f } }, { 10, { -0.6f, 0.8f } }, { 11, { 0.0f, 0.3f } } } },
        { "shorter than the plot", 300, 1, { { 0, -0.5f }, { 299, 0.5f } }, { { 0, { -0.5f, 0.0f } }, { 299, { 0.0f, 0.5f } } } },
        { "1000 samples: the last 200 are not drawn",
          1000,
          1,
          { { 799, 0.4f }, { 800, 0.9f }, { 999, -0.9f } },
          { { 799, { 0.0f, 0.4f } } } },
        { "2500 samples: the last 100 are not drawn",
          2500,
          3,
          { { 2399, -0.7f }, { 2400, 0.9f } },
          { { 799, { -0.7f, 0.0f } } } },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        auto audio = test::silence (1, c.length);
        for (const auto& [index, value] : c.spikes)
            audio.setSample (0, index, value);
        ASSERT_TRUE (layer.loadSample (test::writeWav (folder.file ("wave" + juce::String ((int) i) + ".wav"), audio, fileRate),
                                       rig.processor.getFormatManager()));

        EXPECT_EQ (view.samplesPerColumn(), c.samplesPerColumn);
        const auto columns = view.waveformColumns();
        // There are 800 columns even when the sample is shorter than the plot. The ones past its
        // end stay at zero.
        ASSERT_EQ (columns.size(), (size_t) plotWidth);

        for (size_t j = 0; j < columns.size(); ++j)
        {
            SampleEnvelopeView::WaveColumn expected;
            for (const auto& [column, extremes] : c.nonZeroColumns)
                if ((size_t) column == j)
                    expected = extremes;

            EXPECT_FLOAT_EQ (columns[j].minimum, expected.minimum) << "column " << j;
            EXPECT_FLOAT_EQ (columns[j].maximum, expected.maximum) << "column " << j;
        }
    }
}

// The view keeps its waveform between paints. Whatever it went through, it must paint what a new
// view of the same layer at the same size paints: one that computes the waveform from the samples.
TEST_F (SampleEnvelopeViewWaveform, PaintsWhatANewViewPaintsAfterEveryChangeOfSampleOrWidth)
{
    constexpr unsigned seed = 11;
    SCOPED_TRACE (::testing::Message() << "noise seed " << seed);
    const auto kick = test::sine (60.0, 0.5, fileRate, 0.9f);
    // Has the kick's length and is later saved under the kick's file name, so a view that
    // recognised its sample by path or length alone would go on showing the old waveform.
    const auto sameLength = test::noise (seed, 1, kick.getNumSamples(), 0.3f);

    // The steps build on one another: each starts from the size and sample the previous one left.
    // An ASSERT inside a step ends only that lambda, and the loop goes on.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        { "a kick, 816 pixels wide", [&] { ASSERT_TRUE (load ("kick.wav", kick)); } },
        { "517 pixels wide", [&] { view.setSize (517, viewHeight); } },
        { "other samples of the same length in the same file", [&] { ASSERT_TRUE (load ("kick.wav", sameLength)); } },
        { "816 pixels wide again", [&] { view.setSize (viewWidth, viewHeight); } },
        { "no sample", [&] { layer.clearSample(); } },
        { "the kick again", [&] { ASSERT_TRUE (load ("kick.wav", kick)); } },
    };

    auto previous = picture (view);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        const auto painted = picture (view);
        // Guards the comparison below: if a step changed nothing visible, a stale waveform would
        // pass unnoticed.
        EXPECT_GT (differingPixels (painted, previous), 0) << "the step changes the picture";

        SampleEnvelopeView fresh{ layer, Palette::layer[0] };
        fresh.setBounds (view.getBounds());
        EXPECT_EQ (differingPixels (painted, picture (fresh)), 0);
        previous = painted;
    }
}

TEST_F (SampleEnvelopeViewWaveform, RepaintsReuseTheColumnsUntilTheSampleOrTheWidthChanges)
{
    const auto kick = test::sine (60.0, 0.5, fileRate, 0.9f);
    ASSERT_TRUE (load ("kick.wav", kick));

    // The last field is how many times the step and the paint after it should compute the
    // waveform. The steps share one view, so the reduced height and width carry over to the later
    // ones.
    const struct
    {
        const char* name;
        std::function<void()> change;
        int computations;
    } steps[] = {
        { "first paint", [] {}, 1 },
        { "repaint", [] {}, 0 },
        { "the border flashes",
          [&]
          {
              // The flag is set before the timer callback is called by hand, so the view sees the
              // trigger without waiting for a real timer.
              layer.triggerFlag = true;
              view.timerCallback();
          },
          0 },
        { "the playhead moves",
          [&]
          {
              layer.voiceA.active = true;
              layer.voiceA.position = 6000.0;
          },
          0 },
        { "the attack changes", [&] { layer.params.envelope.attackMs = 40.0f; }, 0 },
        { "the height changes", [&] { view.setSize (viewWidth, viewHeight / 2); }, 0 },
        { "the width changes", [&] { view.setSize (600, viewHeight / 2); }, 1 },
        { "the same file is loaded again", [&] { ASSERT_TRUE (load ("kick.wav", kick)); }, 1 },
        { "a missing file leaves the sample",
          [&] { EXPECT_FALSE (layer.loadSample (folder.file ("missing.wav"), rig.processor.getFormatManager())); }, 0 },
        { "the sample is cleared", [&] { layer.clearSample(); }, 1 },
        { "repaint without a sample", [] {}, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Read before the change, so a computation made during the change itself is counted along
        // with those made while painting.
        const auto before = view.getWaveformComputeCount();
        step.change();
        picture (view);
        EXPECT_EQ (view.getWaveformComputeCount() - before, step.computations);
    }

    layer.voiceA.active = false;
}
} // namespace
