#include <gtest/gtest.h>

#include "effects/EffectType.h"
#include "support/TestAudio.h"

namespace
{
constexpr float saneBound = 32.0f; // five layers at full level with every effect on stay far below
constexpr int eventsPerStorm = 40; // of each kind: far more than any controller sends in one block

/** The MIDI a careless host or a broken controller can send in one block. */
enum class Storm
{
    none,
    noteOns,
    orphanNoteOffs,
    controllers,
    everything
};

void addStorm (juce::MidiBuffer& midi, Storm storm, int numSamples, juce::Random& random)
{
    const auto position = [&] { return random.nextInt (std::max (1, numSamples)); };
    const auto channel = [&] { return 1 + random.nextInt (16); };

    for (int i = 0; i < eventsPerStorm; ++i)
    {
        if (storm == Storm::noteOns || storm == Storm::everything)
            midi.addEvent (juce::MidiMessage::noteOn (channel(), random.nextInt (128), (juce::uint8) random.nextInt (128)),
                           position());

        if (storm == Storm::orphanNoteOffs || storm == Storm::everything)
            midi.addEvent (juce::MidiMessage::noteOff (channel(), random.nextInt (128)), position());

        if (storm == Storm::controllers || storm == Storm::everything)
            midi.addEvent (juce::MidiMessage::controllerEvent (channel(), random.nextInt (128), random.nextInt (128)),
                           position());
    }
}

struct OutputCheck
{
    long samples = 0, badSamples = 0;
    float loudest = 0.0f;

    void check (const juce::AudioBuffer<float>& block)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = block.getSample (c, i);
                ++samples;

                if (!std::isfinite (x) || std::abs (x) > saneBound)
                    ++badSamples;
                else
                    loudest = std::max (loudest, std::abs (x));
            }
    }
};

/** Each seed plays a few rounds on one processor, prepared again at another rate and size
    before each: the seeds run in parallel, the rounds of one seed in turn. */
class HostStress : public ::testing::TestWithParam<int>
{
};

constexpr int roundsPerSeed = 2;

TEST_P (HostStress, RandomBlocksRatesChannelsAndMidiStormsKeepTheOutputSane)
{
    test::Rig rig;
    auto& processor = rig.processor;
    juce::Random random (2024 + GetParam());

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        auto sample = test::sine (45.0 + 30.0 * i, 0.4, 44100.0, 0.7f, 2);
        sample.addFrom (0, 0, test::noise ((unsigned) i, 1, 300, 0.9f), 0, 0, 300);
        rig.load (i, sample, 44100.0);
        // Every engine on a layer of its own, the fifth on the default engine: a second
        // "RubberBand" layer would double the cost of the storms and test nothing more.
        rig.layer (i).params.pitchEngine = i < numPitchEngineTypes ? i : defaultPitchEngineType;
        rig.layer (i).params.keyTrack = true;
        rig.layer (i).chain.setSlotType (0, distortionEffect + i);
        rig.layer (i).chain.setSlotType (1, delayEffect);
    }

    processor.masterFxChain().setSlotType (0, reverbEffect);
    processor.masterFxChain().setSlotType (1, limiterEffect);
    processor.masterParams().stretchRatio = 1.3f;
    processor.loopOnHold().loopOnHold = true;
    processor.sidechainTrigger().sidechainEnabled = true;

    OutputCheck output;
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int preparedSizes[] = { 1, 64, 512, 4096 };

    for (int round = 0; round < roundsPerSeed; ++round)
    {
        const auto rate = rates[random.nextInt ((int) std::size (rates))];
        const auto prepared = preparedSizes[random.nextInt ((int) std::size (preparedSizes))];
        SCOPED_TRACE (::testing::Message() << "round " << round << ": " << rate << " Hz, prepared for " << prepared);
        processor.setPlayConfigDetails (0, 2, rate, prepared);
        processor.prepareToPlay (rate, prepared);

        for (int b = 0; b < 40; ++b)
        {
            const auto channels = random.nextInt (3);
            const auto n = 1 + random.nextInt (4096);
            juce::AudioBuffer<float> block (channels, n);
            block.clear();
            juce::MidiBuffer midi;
            addStorm (midi, (Storm) random.nextInt (5), n, random);
            processor.processBlock (block, midi);
            output.check (block);

            for (const auto metadata : midi)
                ASSERT_LT (metadata.samplePosition, std::max (1, n)) << "MIDI out lies outside the block";
        }
    }

    EXPECT_EQ (output.badSamples, 0) << "of " << output.samples;
    EXPECT_GT (output.loudest, 0.05f) << "the storms must have played the kick";
    EXPECT_TRUE (std::isfinite (processor.getMasterSection().lastBlockPeaks().left));
    EXPECT_TRUE (std::isfinite (processor.getMasterSection().takeMeterPeaks().left));
}

INSTANTIATE_TEST_SUITE_P (FiveSeeds, HostStress, ::testing::Range (0, 5));
} // namespace
