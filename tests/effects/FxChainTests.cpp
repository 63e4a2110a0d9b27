/*
 * Runs constant levels, clicks and sines through an effect chain and checks both the settings it
 * reports and the samples it produces. The setters and load publish settings into a staging set,
 * and the next processed block takes over the newest one as the active set. For that reason many
 * tests process a block between two changes, so that the audio side really sees the first. Other
 * tests cover gliding mixes, moved slots, a second prepare, effects made on first need, and
 * allocation while processing. The last one publishes from a second thread while blocks are
 * running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "effects/ChangeRamp.h"
#include "effects/EffectParamInfo.h"
#include "effects/FxChain.h"
#include "support/AllocationCounter.h"

namespace
{
constexpr double rate = 44100.0;

/** A block of constant channels, run through a chain in place. */
struct Block
{
    // The channels get their full length before their addresses are taken. The pointers refer to
    // this object's own vectors, so a copied Block would still process the original's samples, and
    // resizing a channel could leave its pointer dangling.
    Block (int numChannels, int numSamples, float value) :
        data ((size_t) numChannels, std::vector<float> ((size_t) numSamples, value))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    // The length is taken from channel 0, so a Block needs at least one channel and all its
    // channels equally long.
    void run (FxChain& chain) { chain.process (pointers.data(), (int) data.size(), (int) data[0].size()); }
    float at (int channel, int i) const { return data[(size_t) channel][(size_t) i]; }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

/** Makes slot 0 of a chain is a one-bit bitcrusher: every sample becomes round(x), so the wet signal
    of a constant 0.3 is 0 and of 0.7 is 1, and the dry/wet blend is easy to read. */
void makeOneBit (FxChain& chain, int maxBlockSize = 64)
{
    chain.prepare (rate, maxBlockSize);
    // Choosing the type also raises the mix of an untouched slot from 0 to 1, so the slot is fully
    // wet until a test sets another mix.
    chain.setSlotType (0, bitcrusherEffect);
    chain.setSlotParameter (0, 0, 1.0f);
}

TEST (FxChain, MixBlendsDryAndWet)
{
    struct Case
    {
        float mix, input, expected;
    };

    // The expected value is (1 - mix) * input + mix * round(input). Mix 0.25 on 0.7 gives 0.75 *
    // 0.7 + 0.25 * 1 = 0.775. At mix 0.9995 a true blend of 0.3 would leave 0.00015, far more than
    // the tolerance, so 0 shows that the dry part is dropped; at 0.998 it must still be there, as
    // 0.0006.
    const Case cases[] = {
        { 1.0f, 0.7f, 1.0f },  { 0.0f, 0.7f, 0.7f },    { 0.9995f, 0.3f, 0.0f }, // counted as fully wet
        { 0.5f, 0.3f, 0.15f }, { 0.25f, 0.7f, 0.775f }, { 0.998f, 0.3f, 0.002f * 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mix " << c.mix << ", input " << c.input);
        FxChain chain;
        makeOneBit (chain);
        chain.setSlotMix (0, c.mix);
        Block block (2, 64, c.input);
        block.run (chain);
        EXPECT_NEAR (block.at (0, 10), c.expected, 1.0e-6f);
        EXPECT_NEAR (block.at (1, 63), c.expected, 1.0e-6f);
    }
}

TEST (FxChain, OneChannelBlocksBlendOnlyThatChannel)
{
    FxChain chain;
    makeOneBit (chain);
    chain.setSlotMix (0, 0.5f);
    Block block (1, 64, 0.7f);
    block.run (chain);
    EXPECT_NEAR (block.at (0, 0), 0.85f, 1.0e-6f);
}

// A running slot's mix glides to a new setting over changeRampSeconds, in equal steps, and is
// there on the ramp's last sample; a slot that did not run, or a chain reset for a new sound,
// has nothing to glide from and takes the mix at once.
TEST (FxChain, AMixGlidesOnlyWhileTheSlotRuns)
{
    struct Case
    {
        const char* name;
        std::function<void (FxChain&)> change;
        bool glides;
    };

    const Case cases[] = {
        { "changed while the slot runs", [] (FxChain& chain) { chain.setSlotMix (0, 0.2f); }, true },
        { "changed while the slot is off",
          [] (FxChain& chain)
          {
              // A block has to run between switching off and on. Only the newest publish reaches
              // the audio side, so without that block the slot would never have been off there and
              // the mix would glide.
              chain.setSlotEnabled (0, false);
              chain.setSlotMix (0, 0.2f);
              Block (2, 64, 0.3f).run (chain);
              chain.setSlotEnabled (0, true);
          },
          false },
        { "changed before a reset",
          [] (FxChain& chain)
          {
              chain.setSlotMix (0, 0.2f);
              chain.reset();
          },
          false },
    };

    const auto rampFrames = (int) (changeRampSeconds * rate);
    const auto arrived = (1.0f - 0.2f) * 0.3f + 0.2f * 0.0f; // the blend at mix 0.2, as the chain computes it

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FxChain chain;
        makeOneBit (chain);
        Block before (2, 64, 0.3f);
        // This block makes the slot a running one at mix 1, where 0.3 comes out as 0, and so gives
        // the glide its starting point.
        before.run (chain);
        ASSERT_EQ (before.at (0, 63), 0.0f);

        c.change (chain);
        Block after (2, 2 * rampFrames, 0.3f);
        after.run (chain);

        for (int channel : { 0, 1 })
        {
            if (c.glides)
            {
                // The wet signal is 0, so the output is (1 - mix) * 0.3. As the mix falls from 1
                // to 0.2 the output climbs from 0 to 0.24 in rampFrames equal steps. The first
                // sample is already one step up, the middle is at 0.12, and the last sample but
                // one is still below the end value.
                const auto step = 0.8f * 0.3f / (float) rampFrames;
                EXPECT_NEAR (after.at (channel, 0), step, 1.0e-6f);
                EXPECT_NEAR (after.at (channel, rampFrames / 2 - 1), 0.5f * 0.8f * 0.3f, 1.0e-4f);
                EXPECT_LT (after.at (channel, rampFrames - 2), arrived);
            }
            else
            {
                EXPECT_FLOAT_EQ (after.at (channel, 0), arrived);
            }

            EXPECT_FLOAT_EQ (after.at (channel, rampFrames - 1), arrived);
            EXPECT_FLOAT_EQ (after.at (channel, 2 * rampFrames - 1), arrived);
        }
    }
}

TEST (FxChain, DisabledSlotPassesAudioAndKeepsLaterParameters)
{
    FxChain chain;
    chain.prepare (rate, 64);
    chain.setSlotType (0, bitcrusherEffect); // 12 bits by default
    chain.setSlotEnabled (0, false);
    chain.setSlotParameter (0, 0, 1.0f);

    Block off (2, 64, 0.3f);
    // The comparison is exact, since a slot that is off must not touch the samples at all.
    off.run (chain);
    EXPECT_EQ (off.at (0, 5), 0.3f);

    chain.setSlotEnabled (0, true);
    Block on (2, 64, 0.3f);
    on.run (chain);
    EXPECT_EQ (on.at (0, 5), 0.0f); // one bit, published while the slot was off
}

TEST (FxChain, SwitchingBackToDelayForgetsOldEchoes)
{
    FxChain chain;
    chain.prepare (rate, 64);
    chain.setSlotType (0, delayEffect);
    chain.setSlotParameter (0, 0, 10.0f); // 441 samples

    Block click (2, 64, 0.0f);
    // The echo of this click is due 441 samples later. Only 128 samples have run when the delay
    // returns, so the echo would still be waiting in a delay that kept its memory.
    click.data[0][0] = click.data[1][0] = 1.0f;
    click.run (chain);

    chain.setSlotType (0, reverbEffect);
    Block silence (2, 64, 0.0f);
    silence.run (chain);

    // Choosing the type puts the delay time back to its default of 250 ms, so the 10 ms must be
    // set again. The 40 blocks below cover 2560 samples, well past the point where the old echo
    // would sound.
    chain.setSlotType (0, delayEffect);
    chain.setSlotParameter (0, 0, 10.0f);
    float loudest = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        Block quiet (2, 64, 0.0f);
        quiet.run (chain);
        for (int i = 0; i < 64; ++i)
            loudest = std::max (loudest, std::abs (quiet.at (0, i)));
    }

    EXPECT_EQ (loudest, 0.0f);
}

TEST (FxChain, ChoosingATypeSetsDefaultsAndSwitchesTheSlotOn)
{
    FxChain chain;
    chain.prepare (rate, 64);
    chain.setSlotMix (1, 0.4f);
    // The compressor has five parameters, at 0 to 4. The 3 stored at index 5 while the slot was
    // empty must be gone once the type is chosen.
    chain.setSlotParameter (0, 5, 3.0f);
    chain.setSlotType (0, compressorEffect);
    chain.setSlotType (1, delayEffect);

    const auto first = chain.getSlot (0);
    EXPECT_EQ (first.type, compressorEffect);
    EXPECT_TRUE (first.enabled);
    EXPECT_EQ (first.mix, 1.0f); // was 0
    for (int j = 0; j < maxEffectParameters; ++j)
        EXPECT_EQ (first.params[(size_t) j], j < 5 ? getEffectParamInfo (compressorEffect, j).defaultFloat() : 0.0f) << j;

    const auto second = chain.getSlot (1);
    EXPECT_EQ (second.mix, 0.4f); // kept
    EXPECT_EQ (second.params[0], 250.0f);
    EXPECT_EQ (second.params[1], 30.0f);
    EXPECT_EQ (second.params[2], 0.0f);

    chain.setSlotMix (2, 7.0f);
    EXPECT_EQ (chain.getSlot (2).mix, 1.0f);
    chain.setSlotMix (2, -1.0f);
    EXPECT_EQ (chain.getSlot (2).mix, 0.0f);
}

TEST (FxChain, MovingSlotsSwapsThemWhole)
{
    FxChain chain;
    chain.prepare (rate, 64);
    for (int slot = 0; slot < FxChain::numSlots; ++slot)
    {
        // Every slot gets its own type and mix, and one is switched off below, so a swap that left
        // a field behind would show.
        chain.setSlotType (slot, slot + 1);
        chain.setSlotMix (slot, 0.1f * (float) (slot + 1));
    }
    chain.setSlotEnabled (3, false);
    const auto before = chain.getStaging();

    // A target of -1 or 5, or the slot itself, changes nothing.
    chain.moveSlot (0, -1);
    chain.moveSlot (4, 5);
    chain.moveSlot (2, 2);
    EXPECT_EQ (chain.getStaging(), before);

    chain.moveSlot (2, 3);
    const auto after = chain.getStaging();
    for (int slot = 0; slot < FxChain::numSlots; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto from = slot == 2 ? 3 : slot == 3 ? 2 : slot;
        const auto moved = FxSlotParams::of (after, slot), original = FxSlotParams::of (before, from);
        EXPECT_EQ (moved.type, original.type);
        EXPECT_EQ (moved.enabled, original.enabled);
        EXPECT_EQ (moved.mix, original.mix);
        EXPECT_EQ (moved.params, original.params);
    }
}

TEST (FxChain, TheNewestOfSeveralPublishesIsApplied)
{
    FxChain chain;
    chain.prepare (rate, 64);
    Block block (2, 64, 0.0f);
    block.run (chain);
    EXPECT_EQ (chain.getAppliedPublishCount(), 0);

    chain.setSlotType (0, distortionEffect);
    chain.setSlotType (1, filterEffect);
    chain.setSlotMix (1, 0.5f);
    block.run (chain);

    EXPECT_EQ (chain.getActive(), chain.getStaging());
    // Each of the three setters published once, and the single block took them in together: the
    // count goes from 0 to 3 though only the newest set was applied.
    EXPECT_EQ (chain.getAppliedPublishCount(), 3);
}

TEST (FxChain, PreparingAgainKeepsEverySettingAndSoundsLikeAFreshChainWithThem)
{
    FxChain chain;
    chain.prepare (rate, 512);
    chain.setSlotType (0, distortionEffect);
    chain.setSlotParameter (0, 0, 18.0f);
    chain.setSlotType (2, filterEffect);
    chain.setSlotMix (2, 0.6f);
    chain.setSlotType (4, bitcrusherEffect);
    chain.setSlotEnabled (4, false);
    const auto settings = chain.getStaging();

    // A new sample rate and block size, as when the audio device changes.
    constexpr double newRate = 48000.0;
    chain.prepare (newRate, 128);
    EXPECT_EQ (chain.getStaging(), settings);
    // The settings are active straight after prepare, before any block has run.
    EXPECT_EQ (chain.getActive(), settings);

    FxChain fresh;
    fresh.prepare (newRate, 128);
    fresh.load (settings);

    Block kept (2, 128, 0.0f), reference (2, 128, 0.0f);

    for (int i = 0; i < 128; ++i)
        for (auto* block : { &kept, &reference })
            for (auto& channel : block->data)
                channel[(size_t) i] = 0.5f * std::sin (0.05f * (float) i);

    kept.run (chain);
    reference.run (fresh);
    // Exact equality also shows that nothing from the first prepare, such as a coefficient for the
    // old rate, still affects the sound.
    EXPECT_EQ (kept.data, reference.data);
    EXPECT_NE (kept.data[0][64], 0.5f * std::sin (0.05f * 64.0f)) << "the distortion must still be heard";
}

TEST (FxChain, OnFirstNeedEachEffectIsMadeWhenASlotFirstTakesItAndSoundsAsInAFullChain)
{
    // Every slot type, chosen after prepare, in a chain that made only what it held then.
    for (int type = distortionEffect; type <= limiterEffect; ++type)
    {
        SCOPED_TRACE (effectTypeName (type).toStdString());
        FxChain onFirstNeed, full;
        // This choice has to be made before prepare, which would otherwise make instances for
        // types no slot holds.
        onFirstNeed.makeInstancesOnFirstNeed (true);
        onFirstNeed.prepare (rate, 128, true);
        full.prepare (rate, 128);

        for (auto* chain : { &onFirstNeed, &full })
        {
            // The effect is made here, outside the counted scope below, so that processing the
            // block neither allocates nor frees.
            chain->setSlotType (2, type);
            chain->setSlotParameter (2, 0, 0.8f);
            chain->setSlotMix (2, 1.0f);
        }

        Block made (2, 128, 0.0f), reference (2, 128, 0.0f);

        // The level drops to a fifth after 16 samples, which gives the effects that react to level
        // a change to work on.
        for (int i = 0; i < 128; ++i)
            for (auto* block : { &made, &reference })
                for (auto& channel : block->data)
                    channel[(size_t) i] = 0.9f * std::sin (0.05f * (float) i) * (i < 16 ? 1.0f : 0.2f);

        {
            ScopedAllocationCounter counter;
            made.run (onFirstNeed);
            EXPECT_EQ (counter.allocations() + counter.frees(), 0);
        }

        reference.run (full);
        EXPECT_EQ (made.data, reference.data);
    }
}

TEST (FxChain, LongBlocksAreProcessedInPiecesWithoutAllocating)
{
    FxChain chain;
    makeOneBit (chain, 64);
    chain.setSlotMix (0, 0.5f);
    chain.setSlotType (1, delayEffect);
    chain.setSlotMix (1, 0.5f);

    // The block is eight times the prepared maximum of 64. One bit at mix 0.5 turns 0.7 into 0.85,
    // and the delay at mix 0.5 halves that to 0.425, as its first echo is due only after 250 ms,
    // or 11025 samples. Samples 63 and 64 lie on either side of the first join between pieces.
    Block block (2, 512, 0.7f);
    {
        ScopedAllocationCounter counter;
        block.run (chain);
        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_EQ (counter.frees(), 0);
    }

    // The bitcrusher's blend is the same in every piece; the delay has not echoed yet.
    for (int i : { 0, 63, 64, 200, 511 })
        EXPECT_NEAR (block.at (1, i), 0.5f * 0.85f, 1.0e-6f) << i;
}

TEST (FxChain, AudioThreadAlwaysAppliesACompleteSnapshot)
{
    // Every published set encodes one number k in all of its fields, so a set mixed from two
    // publishes is detectable. One thread publishes while this one processes blocks.
    constexpr int publishes = 5000;
    // For k = 1 slot 0 gets type 1, is off, and has mix 0.001 and every parameter at 1. The
    // parameters hold k itself, which a float stores exactly in this range, so the whole set can
    // be rebuilt from any one of them.
    auto settingsFor = [] (int k)
    {
        FxChainParams p;
        for (int slot = 0; slot < FxChain::numSlots; ++slot)
        {
            const auto i = (size_t) slot;
            p.types[i] = (k + slot) % numEffectTypes;
            p.enabled[i] = (k + slot) % 2 == 0;
            p.mix[i] = (float) (k % 1000) / 1000.0f;
            p.params[i].fill ((float) k);
        }
        return p;
    };

    FxChain chain;
    chain.prepare (rate, 64);
    std::atomic<bool> done{ false };
    std::thread publisher (
        [&]
        {
            for (int k = 1; k <= publishes; ++k)
                chain.load (settingsFor (k));
            done = true;
        });

    Block block (2, 64, 0.1f);
    long allocations = 0;
    int blocks = 0;
    int64_t lastCount = 0;

    // The end of publishing is not enough to stop on, because the last set may still be waiting
    // for a block to apply it. The count reaches the total only once that set is active, even
    // though sets in between may have been skipped.
    while (!done || chain.getAppliedPublishCount() < publishes)
    {
        {
            ScopedAllocationCounter counter;
            block.run (chain);
            allocations += counter.allocations() + counter.frees();
        }

        ++blocks;
        const auto& active = chain.getActive();
        // A k of 0 means that no publish has been applied yet, so the active set must still be the
        // default one.
        const auto k = (int) active.params[0][0];
        ASSERT_EQ (active, k == 0 ? FxChainParams{} : settingsFor (k)) << "block " << blocks;
        ASSERT_GE (chain.getAppliedPublishCount(), lastCount);
        lastCount = chain.getAppliedPublishCount();

        // Blocks are processed in place, so the input is restored; otherwise each block would be
        // fed the previous output.
        for (auto& channel : block.data)
            std::fill (channel.begin(), channel.end(), 0.1f);
    }

    publisher.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (chain.getActive(), settingsFor (publishes));
}
} // namespace
