#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/EffectType.h"
#include "support/TestAudio.h"

namespace
{
constexpr float saneBound = 32.0f; // five layers at full level with every effect on stay far below
constexpr int eventsPerStorm = 40; // of each kind: far more than any controller sends in one block

/** The MIDI a careless host or a broken controller can send in one block. */
enum class Storm
{
    // The test casts a random number from 0 to 4 to this type, so a new enumerator is drawn only
    // if that range grows with it.
    none,
    noteOns,
    orphanNoteOffs,
    controllers,
    everything
};

void addStorm (juce::MidiBuffer& midi, Storm storm, int numSamples, juce::Random& random)
{
    // nextInt needs a bound above zero. In a block of one sample, every event lands at position 0.
    const auto position = [&] { return random.nextInt (std::max (1, numSamples)); };
    const auto channel = [&] { return 1 + random.nextInt (16); };

    for (int i = 0; i < eventsPerStorm; ++i)
    {
        // Velocity may be 0, which MIDI defines as a note-off.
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

                // Bad samples stay out of loudest, so an infinity cannot pass for a kick that
                // sounded.
                if (!std::isfinite (x) || std::abs (x) > saneBound)
                    ++badSamples;
                else
                    loudest = std::max (loudest, std::abs (x));
            }
    }
};

/** One block as a host sends it: its channel count, its length and the MIDI in it. */
struct HostBlock
{
    int channels = 0, numSamples = 0;
    juce::MidiBuffer midi;
};

/** The rate and block size the processor is prepared for, and the blocks that follow. */
struct HostRound
{
    double rate = 44100.0;
    int prepared = 0;
    std::vector<HostBlock> blocks;
};

constexpr int roundsPerSeed = 2;
constexpr int blocksPerRound = 40;
constexpr int numSeeds = 5;

/** Every round a seed plays, drawn before any is played: a test running part of them draws the
    same blocks as a test running them all. */
std::vector<HostRound> drawRounds (int seed)
{
    juce::Random random (2024 + seed);
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int preparedSizes[] = { 1, 64, 512, 4096 };
    std::vector<HostRound> rounds (roundsPerSeed);

    for (auto& round : rounds)
    {
        round.rate = rates[random.nextInt ((int) std::size (rates))];
        round.prepared = preparedSizes[random.nextInt ((int) std::size (preparedSizes))];
        round.blocks.resize (blocksPerRound);

        for (auto& block : round.blocks)
        {
            block.channels = random.nextInt (3);
            block.numSamples = 1 + random.nextInt (4096);
            addStorm (block.midi, (Storm) random.nextInt (5), block.numSamples, random);
        }
    }

    return rounds;
}

/** A run of one seed's blocks that a test plays on a processor of its own. A round at a high rate
    costs several times one at a low rate (the pitch engines' work grows with the rate), so it is
    cut into parts that take about as long as a whole low-rate round: the tests share the cores
    evenly. */
struct StressPart
{
    int seed = 0, round = 0, firstBlock = 0, endBlock = 0;
};

int partsOfRound (double rate)
{
    return rate > 100000.0 ? 4 : (rate > 50000.0 ? 2 : 1);
}

std::vector<StressPart> allParts()
{
    std::vector<StressPart> parts;

    for (int seed = 0; seed < numSeeds; ++seed)
    {
        const auto rounds = drawRounds (seed);

        for (int round = 0; round < roundsPerSeed; ++round)
        {
            const auto numParts = partsOfRound (rounds[(size_t) round].rate);

            for (int part = 0; part < numParts; ++part)
                parts.push_back ({ seed, round, blocksPerRound * part / numParts, blocksPerRound * (part + 1) / numParts });
        }
    }

    return parts;
}

std::string partName (const ::testing::TestParamInfo<StressPart>& info)
{
    const auto& part = info.param;
    return "Seed" + std::to_string (part.seed) + "Round" + std::to_string (part.round) + "Blocks"
           + std::to_string (part.firstBlock) + "To" + std::to_string (part.endBlock - 1);
}

/** Each seed plays a few rounds on one processor, prepared again at another rate and size
    before each. A part after the first starts by playing the block just before it, so that
    the processor meets the part in the state a storm left it in, and a part opening a round is
    prepared again after one, as in one run of the whole seed. */
class HostStress : public ::testing::TestWithParam<StressPart>
{
};

constexpr int leadInBlocks = 1;

TEST_P (HostStress, RandomBlocksRatesChannelsAndMidiStormsKeepTheOutputSane)
{
    const auto part = GetParam();
    const auto rounds = drawRounds (part.seed);
    test::Rig rig;
    auto& processor = rig.processor;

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

    const auto prepare = [&] (const HostRound& round)
    {
        processor.setPlayConfigDetails (0, 2, round.rate, round.prepared);
        processor.prepareToPlay (round.rate, round.prepared);
    };

    const auto play = [&] (const HostRound& round, int first, int end)
    {
        for (int b = first; b < end; ++b)
        {
            const auto& planned = round.blocks[(size_t) b];
            juce::AudioBuffer<float> block (planned.channels, planned.numSamples);
            block.clear();
            auto midi = planned.midi;
            processor.processBlock (block, midi);
            output.check (block);

            for (const auto metadata : midi)
                ASSERT_LT (metadata.samplePosition, std::max (1, planned.numSamples)) << "MIDI out lies outside the block";
        }
    };

    const auto& round = rounds[(size_t) part.round];
    SCOPED_TRACE (::testing::Message() << "round " << part.round << ": " << round.rate << " Hz, prepared for " << round.prepared);

    if (part.firstBlock > 0)
    {
        prepare (round);
        play (round, std::max (0, part.firstBlock - leadInBlocks), part.firstBlock);
    }
    else if (part.round > 0)
    {
        const auto& previous = rounds[(size_t) part.round - 1];
        prepare (previous);
        play (previous, blocksPerRound - leadInBlocks, blocksPerRound);
        prepare (round);
    }
    else
    {
        prepare (round);
    }

    play (round, part.firstBlock, part.endBlock);

    EXPECT_EQ (output.badSamples, 0) << "of " << output.samples;
    // A part cut from a round at a high rate can be all storms too dense for a kick to reach
    // the output (the whole seed was only ever asked for some kick); a whole round must play one.
    if (part.firstBlock == 0 && part.endBlock == blocksPerRound)
    {
        EXPECT_GT (output.loudest, 0.05f) << "the storms must have played the kick";
    }
    EXPECT_TRUE (std::isfinite (processor.getMasterSection().lastBlockPeaks().left));
    EXPECT_TRUE (std::isfinite (processor.getMasterSection().takeMeterPeaks().left));
}

INSTANTIATE_TEST_SUITE_P (FiveSeeds, HostStress, ::testing::ValuesIn (allParts()), partName);
} // namespace
