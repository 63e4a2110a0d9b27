/*
 * Plays notes, files and raw blocks through the whole audio processor and checks the rendered
 * samples, the MIDI buffer and the state of layers. Many tests follow one path: a rig gets
 * synthetic samples loaded into its layers, note events are queued, blocks are rendered, then the
 * output or the layer's voices and envelope are read. Constant samples make the output level a
 * direct reading of the gain applied, while sines show shifts in time. Where two renders should do
 * the same arithmetic they are compared exactly; a tolerance appears where gains or resampling
 * enter.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/KickRenderer.h"
#include "support/AllocationCounter.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"
#include "support/WholeKick.h"

namespace
{
// Sample counts written out below, such as 88, 3969 and 6615, are worked out at this rate, so a
// change here means recomputing them.
constexpr double rate = 44100.0;

TEST (Processor, AnyNoteOnAnyChannelStartsTheKickOnItsOwnSample)
{
    // The reference note starts at sample 0, so its output is the kick with no offset; each case
    // must reproduce it from its own position on.
    test::Rig reference;
    reference.load (0, test::sine (100.0, 0.2, rate), rate);
    reference.noteOn (60, 127, 1, 0);
    const auto expected = reference.render (512);

    struct Case
    {
        int note, channel, position;
    };

    for (const auto c : { Case{ 60, 10, 0 }, Case{ 36, 16, 0 }, Case{ 60, 1, 40 }, Case{ 127, 3, 63 } })
    {
        SCOPED_TRACE (::testing::Message() << "note " << c.note << " channel " << c.channel << " at " << c.position);
        test::Rig rig;
        rig.load (0, test::sine (100.0, 0.2, rate), rate);
        rig.noteOn (c.note, 127, c.channel, c.position);
        const auto out = rig.render (512);

        for (int i = 0; i < c.position; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << "before the note, at " << i;

        // For position 40, sample 40 is compared with reference sample 0 and sample 511 with
        // reference sample 471. Exact equality also shows that neither the note number nor the
        // channel alters this layer's sound.
        for (int i = c.position; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), expected.getSample (0, i - c.position)) << "at " << i;
    }
}

TEST (Processor, AnyNoteOffReleasesEveryLayer)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage release;
    };

    // Two forms of release: a note-off whose note and channel need not match the sounding note,
    // and a note-on with velocity 0, which MIDI treats as a note-off.
    const Case cases[] = {
        { "other note, other channel", juce::MidiMessage::noteOff (7, 99) },
        { "note-on with velocity 0", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::Rig rig;
        // One layer from each side of the ducking split, 0 and 4, each with a sample of one
        // second. The release arrives at sample 650, long before the 44100 samples run out, so a
        // fade seen afterwards comes from the message and not from the sample's end.
        rig.load (0, test::constant (0.5f, 1.0, rate), rate);
        rig.load (4, test::constant (0.25f, 1.0, rate), rate);
        rig.noteOn();
        rig.render (640);

        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (c.release, 10);
        rig.processor.processBlock (block, midi);

        EXPECT_EQ (rig.layer (0).envelope.getStage(), Envelope::fade);
        EXPECT_EQ (rig.layer (4).envelope.getStage(), Envelope::fade);
        // About 9500 samples have been played by the end of this, still far from the sample's end,
        // so the voices stop because the fade has finished.
        rig.renderSeconds (0.2);
        EXPECT_FALSE (rig.layer (0).voiceA.active);
        EXPECT_FALSE (rig.layer (4).voiceA.active);
    }
}

TEST (Processor, TwoNoteOnsInOneBlockInterruptAtOnce)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn (60, 127, 1, 0);
    rig.noteOn (62, 127, 1, 30);
    rig.render (64);

    // The second note found the first one sounding in its attack and moved it to the fading voice.
    EXPECT_TRUE (rig.layer (0).voiceA.active);
    EXPECT_TRUE (rig.layer (0).voiceB.active);
    // 6615 samples are 0.15 s at 44100 Hz.
    EXPECT_EQ (rig.layer (0).voiceB.fadeLength, 6615);
}

// JUCE hands the processor one buffer for both incoming and outgoing MIDI, so whatever is left in
// it after the call goes on to the host. It has to be emptied, not just read.
TEST (Processor, MidiOutputIsEmptyAfterEveryBlock)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);
    rig.noteOn();
    rig.noteOff (61, 2);
    rig.render (64);
    EXPECT_TRUE (rig.lastMidiOut.isEmpty());

    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // Controllers and pitch wheel start or stop no note, yet they must be removed as well.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 5);
    rig.processor.processBlock (block, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (Processor, BassLayersDuckSampleBySampleFromTheirNote)
{
    // Attack 2 ms = 88 samples down to 0.4, release 90 ms = 3969 samples back to 1, from the
    // note-on's own sample, at any block size. The first three layers sum to 0.6 and are never
    // ducked; the two bass layers sum to 0.9 times the duck's gain.
    constexpr int attack = 88, release = 3969;
    // Expected gain of the bass layers p samples after the note. At p = 44 it is 1 - 0.6 * 44 / 88
    // = 0.7, at p = 88 it is 0.4, and at p = 4057 the release has run its 3969 samples and the
    // gain is 1 again.
    const auto duckGain = [] (int p)
    {
        if (p < attack)
            return 1.0f - 0.6f * (float) p / (float) attack;
        return p - attack >= release ? 1.0f : 0.4f + 0.6f * (float) (p - attack) / (float) release;
    };

    // The two ends of the range test different things: at 4096 the whole duck fits in one block,
    // even from a note at 37 (37 + 4057 = 4094), while at 1 its position has to carry over from
    // block to block.
    for (const auto blockSize : { 1, 64, 512, 4096 })
    {
        test::Rig rig (rate, blockSize);
        for (int i = 0; i < Layer::numLayers; ++i)
        {
            rig.load (i, test::constant (0.1f * (float) (i + 1), 1.0, rate), rate);
            rig.layer (i).params.keyTrack = false; // the envelope fitted to a constant is at full level from the fifth sample
        }

        for (const auto noteAt : { 0, 37 }) // the duck restarts with every note
        {
            juce::MidiBuffer events;
            events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), noteAt);
            // 8500 samples cover the last point read, 37 + 8000.
            const auto out = KickRenderer (rig.processor, blockSize).renderSequence (events, 8500);

            // The points crowd around the corners: 87 to 89 at the deepest gain, 4056 and 4057 at
            // the end of the release. The first is 5 because the layers' envelopes are still
            // rising before that.
            for (const auto p : { 5, 32, 87, 88, 89, 100, 2048, 4056, 4057, 8000 })
            {
                SCOPED_TRACE (::testing::Message() << "block " << blockSize << ", note at " << noteAt << ", sample " << p);
                // At p = 88 this expects 0.6 + 0.9 * 0.4 = 0.96 and at p = 8000 it expects 1.5, so
                // the test also relies on the mix not being clipped at 1.
                EXPECT_NEAR (out.getSample (0, noteAt + p), 0.6f + 0.9f * duckGain (p), 1.0e-5f);
            }
        }
    }
}

TEST (Processor, AcceptsOnlyAStereoMainOutput)
{
    ThudcraftAudioProcessor processor;
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        juce::Array<Set> inputs, outputs;
        bool supported;
    };

    // The input side varies among the accepted cases and the output side decides the result, so an
    // input bus offered by the host must not cause a refusal.
    const Case cases[] = {
        { "stereo", {}, { Set::stereo() }, true },
        { "stereo with a stereo input", { Set::stereo() }, { Set::stereo() }, true },
        { "stereo with a mono input", { Set::mono() }, { Set::stereo() }, true },
        { "mono", {}, { Set::mono() }, false },
        { "5.1", {}, { Set::create5point1() }, false },
        { "no output", { Set::stereo() }, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}

TEST (Processor, AnswersTheHost)
{
    // Nothing is prepared or loaded first, so these answers have to hold straight after
    // construction, when a host may already ask for them.
    ThudcraftAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Thudcraft");
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getNumPrograms(), 0) << "no host presets: the kicks live in the library";

    for (int i = 0; i < Layer::numLayers; ++i)
        EXPECT_EQ (processor.layer (i).name, Layer::nameForIndex (i));
    EXPECT_EQ (processor.layer (3).name, "Crunch/Bass");
    EXPECT_TRUE (processor.layer (4).params.keyTrack);
    EXPECT_FALSE (processor.layer (2).params.keyTrack);
    EXPECT_EQ (processor.layer (0).params.pitchEngine, spectralEngine);
}

TEST (Processor, StateBlockIsEmptyAndRestoringChangesNothing)
{
    test::Rig rig;
    rig.load (1, test::constant (0.5f, 1.0, rate), rate);
    // A value set by hand, so that a restore that reset or replaced the layer's parameters would
    // show.
    rig.layer (1).params.gainDb = -3.0f;

    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    // Shaped like a preset rather than random bytes, so an attempt to parse and apply it would be
    // noticed. The size passed on includes the terminating zero.
    const char junk[] = "<ThudcraftPreset/>";
    rig.processor.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (rig.layer (1).params.gainDb, -3.0f);
    EXPECT_FALSE (rig.layer (1).getFile().isEmpty());
}

TEST (Processor, PreviewIsMixedAtSixtyPercent)
{
    // The file is at 44100 Hz, so the second pass needs a rate conversion. A constant keeps its
    // level through that, and one expected value, 0.5 * 0.6 = 0.3, serves both passes.
    for (double hostRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (hostRate);
        test::TempFolder folder;
        const auto file = test::writeWav (folder.file ("preview.wav"), test::constant (0.5f, 1.0, 44100.0, 2), 44100.0);

        test::Rig rig (hostRate);
        rig.processor.startPreview (file);
        EXPECT_TRUE (rig.processor.isPreviewPlaying());
        const auto out = rig.renderSeconds (0.2);
        EXPECT_NEAR (out.getSample (0, 4000), 0.3f, 1.0e-3f);
        EXPECT_NEAR (out.getSample (1, 4000), 0.3f, 1.0e-3f);

        // A file nobody can read leaves the preview playing.
        const auto text = folder.file ("notes.txt");
        text.replaceWithText ("not audio");
        rig.processor.startPreview (text);
        EXPECT_TRUE (rig.processor.isPreviewPlaying());

        rig.processor.stopPreview();
        EXPECT_FALSE (rig.processor.isPreviewPlaying());
        // No layer has a sample and no note was played, so the preview is the sole source of sound
        // and stopping it must leave exact zeros.
        EXPECT_EQ (test::peak (rig.renderSeconds (0.1), 0, 2000), 0.0f);
    }
}

TEST (Processor, BlocksWithoutChannelsOrSamplesAreHarmless)
{
    test::Rig rig;
    rig.load (0, test::constant (0.5f, 1.0, rate), rate);

    juce::AudioBuffer<float> noChannels (0, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // With no channel to write to, the note must still start its voice; returning early before the
    // MIDI is handled would lose it.
    rig.processor.processBlock (noChannels, midi);
    EXPECT_TRUE (rig.layer (0).voiceA.active);

    juce::AudioBuffer<float> noSamples (2, 0);
    // An event at position 0 of a block of 0 samples lies at the block's end rather than inside
    // it, so a loop that handles just the events before the end would drop this note-off and leave
    // the kick sounding.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    rig.processor.processBlock (noSamples, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (rig.layer (0).envelope.getStage(), Envelope::fade);
}

TEST (Processor, AudioPathNeitherAllocatesNorFrees)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    processor.prepareToPlay (rate, 256);

    const auto low = test::writeWav (folder.file ("low.wav"), test::constant (0.25f, 1.0, rate, 2), rate);
    const auto high = test::writeWav (folder.file ("high.wav"), test::sine (80.0, 1.0, rate, 0.5f, 2), rate);
    for (int i = 0; i < Layer::numLayers; ++i)
        ASSERT_TRUE (processor.layer (i).loadSample (low, processor.getFormatManager()));

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer noteOn, noteOff, nothing;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

    // Counts around processBlock alone. The counter starts after the MIDI copy, and the
    // expectations run after the loop, outside any counter's scope, because the test's own work
    // may allocate.
    auto process = [&] (const juce::MidiBuffer& events, int blocks)
    {
        long allocations = 0, frees = 0;
        for (int b = 0; b < blocks; ++b)
        {
            auto midi = events; // copied outside the measured call
            ScopedAllocationCounter counter;
            processor.processBlock (block, midi);
            allocations += counter.allocations();
            frees += counter.frees();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    };

    process (noteOn, 1);
    // 20 blocks are 5120 samples, about 0.12 s of a one-second sample, so the next note finds the
    // layers still sounding.
    process (nothing, 20);
    process (noteOn, 1); // interrupts every layer
    process (nothing, 20);

    // Swapping and clearing samples happens outside the counter, but the audio path meets the
    // result in the next blocks. Frees are counted for this reason: dropping the last hold on an
    // old sample there would release its memory on the audio thread.
    processor.layer (2).loadSample (high, processor.getFormatManager());
    processor.layer (3).clearSample();
    process (nothing, 5); // takes up the new sample and the cleared one
    process (noteOn, 1);
    process (noteOff, 1);
    // 200 blocks are 51200 samples, about 1.16 s, which is longer than the one-second samples.
    process (nothing, 200); // through the end of every sample and the flush
}

TEST (Processor, LoadingWhilePlayingHandsOverWholeSamples)
{
    // One thread loads two different constant samples in turn while the audio path plays;
    // every rendered sample must come from one sample or the other, never from a torn one.
    test::TempFolder folder;
    // Both values are exact binary fractions, as the == comparisons below need.
    const float values[] = { 0.25f, 0.75f };
    const juce::File files[] = { test::writeWav (folder.file ("a.wav"), test::constant (values[0], 5.0, rate), rate),
                                 test::writeWav (folder.file ("b.wav"), test::constant (values[1], 5.0, rate), rate) };

    test::Rig rig (rate, 128);
    // Without this, a new note would let the old voice fade out under the new one, and the sum
    // would match neither value.
    rig.processor.interruptFade() = 0.0f;
    rig.load (0, test::constant (values[0], 5.0, rate), rate);

    std::atomic<int> loads{ 0 };
    std::atomic<bool> failed{ false };
    std::thread loader (
        [&]
        {
            for (int i = 0; i < 30; ++i)
            {
                if (!rig.layer (0).loadSample (files[i % 2], rig.processor.getFormatManager()))
                    failed = true;
                // Counts a failed load too, because the loop below waits for this to reach 30.
                ++loads;
            }
        });

    int changes = 0;
    float last = 0.0f;
    // Runs until all loads are done, and for at least 100 blocks however fast the loader is.
    for (int block = 0; loads < 30 || block < 100; ++block)
    {
        // A note every 1000 blocks is one every 128000 samples, about 2.9 s, so a five-second
        // sample does not run out before the next note.
        if (block % 1000 == 0)
            rig.noteOn();

        const auto out = rig.render (128);
        const auto first = block % 1000 == 0 ? 8 : 0; // skip the attack of each note

        for (int i = first; i < 128; ++i)
        {
            const auto v = out.getSample (0, i);
            ASSERT_TRUE (v == values[0] || v == values[1]) << "block " << block << " sample " << i << " = " << v;
            // Both values are allowed across blocks but not within one: a new sample may take over
            // at a block's start and nowhere else.
            ASSERT_EQ (v, out.getSample (0, first)) << "a sample changed inside a block";
        }

        if (block > 0 && out.getSample (0, 127) != last)
            ++changes;
        last = out.getSample (0, 127);
    }

    loader.join();
    EXPECT_FALSE (failed);
    // Guards against an empty pass: had no load reached the playing voice, every check above would
    // hold on the first sample alone.
    EXPECT_GT (changes, 0);
}
TEST (Processor, AClonePlaysTheKickAsTheOriginalDoesFromRest)
{
    struct Case
    {
        const char* name;
        int note;
        bool filesGone; // the clone copies the samples in memory and reads no file
    };

    const Case cases[] = { { "whole kick", 60, false }, { "whole kick, its sample files deleted", 45, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::Rig rig (rate, KickRenderer::defaultBlockSamples);
        test::setUpWholeKick (rig);

        // Deleted before the clone is made, so a clone that went back to the files would have
        // nothing to play.
        if (c.filesGone)
            for (int index = 0; index < Layer::numLayers; ++index)
                juce::File (rig.processor.layer (index).getFile()).deleteFile();

        const auto clone = rig.processor.cloneKick();
        EXPECT_TRUE (clone->kick() == rig.processor.kick()) << "the same value, its samples shared";
        // No host sets this instance up, so the test gives it the same rate, block size and
        // channels to prepare with; a different block size could be enough to break the exact
        // comparison.
        clone->setPlayConfigDetails (0, 2, rate, KickRenderer::defaultBlockSamples);
        clone->prepareToPlay (rate, KickRenderer::defaultBlockSamples);

        const auto original = KickRenderer (rig.processor).renderNote (c.note);
        const auto cloned = KickRenderer (*clone).renderNote (c.note);
        // Two silent renders would also be identical, so the original has to be audible for the
        // next line to mean anything.
        EXPECT_GT (test::peak (original, 0), 0.05f);
        EXPECT_TRUE (test::identical (cloned, original));
    }
}
} // namespace
