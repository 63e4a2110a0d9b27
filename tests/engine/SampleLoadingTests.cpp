/*
 * Loads WAV files into a layer with loadSample and checks what the layer holds afterwards. The
 * files are written into a temporary folder as the tests run, from generated tones or from raw
 * bytes, some of them built on wavHeader. A load that succeeds replaces the sample and sets
 * markers, envelope and root from it. One that fails returns false and must leave file, sample,
 * settings and version as they were.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;

/** Bytes of a minimal WAV header for 16-bit mono with the given data size. */
juce::MemoryBlock wavHeader (juce::uint32 dataBytes, juce::uint32 riffBytes)
{
    // JUCE writes these integers little-endian, as WAV needs. The header comes to 44 bytes, and a
    // RIFF size that matches the data is dataBytes + 36.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) riffBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort (1); // mono
    out.writeInt ((int) rate);
    // Bytes per second: one channel of 2-byte samples, so 88200.
    out.writeInt ((int) rate * 2);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    return out.getMemoryBlock();
}

TEST (SampleLoading, LoadSetsFileRateMarkersRootAndEnvelope)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    auto& layer = processor.layer (0);
    // These values differ from the ones expected after the load, so a marker or root that the load
    // fails to set shows up below.
    layer.params.sampleStartMs = 30.0f;
    layer.params.sampleEndMs = 200.0f;
    layer.params.rootNote = 50;
    layer.params.rootDetected = false;

    const auto file = test::writeWav (folder.file ("kick.wav"), test::sine (55.0, 1.0, 48000.0, 0.5f, 2), 48000.0);
    ASSERT_TRUE (layer.loadSample (file, processor.getFormatManager()));

    EXPECT_EQ (layer.getFile(), file.getFullPathName());
    EXPECT_EQ (layer.getSample().fileRate, 48000.0);
    EXPECT_EQ (layer.getSample().length(), 48000);
    EXPECT_EQ (layer.getSample().audio.getNumChannels(), 2);
    EXPECT_EQ (layer.params.sampleStartMs, 0.0f);
    // -1 means the end of the sample: effectiveEndMs then gives the full length, 48000 samples at
    // 48 kHz = 1000 ms.
    EXPECT_EQ (layer.params.sampleEndMs, -1.0f);
    EXPECT_FLOAT_EQ (layer.effectiveEndMs(), 1000.0f);
    // 55 Hz is an A, and the root is that pitch class in the octave from 60 to 71, hence 69.
    EXPECT_EQ (layer.params.rootNote, 69);
    EXPECT_TRUE (layer.params.rootDetected);
    EXPECT_FLOAT_EQ (layer.params.envelope.attackMs, 0.1f);
    // Two thirds of the way from the end of the attack to the end of the sample: 0.1 + 666.6 =
    // 666.7 ms.
    EXPECT_NEAR (layer.params.sustainMarkerMs, 0.1f + 2.0f * 999.9f / 3.0f, 0.01f);
}

TEST (SampleLoading, ShortSampleKeepsThePreviousRoot)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    auto& layer = processor.layer (1);
    layer.params.rootNote = 64;

    // 300 samples are too few for a root to be detected, so the load succeeds but has nothing to
    // put in place of 64.
    const auto file = test::writeWav (folder.file ("click.wav"), test::sine (55.0, 300.0 / rate, rate), rate);
    ASSERT_TRUE (layer.loadSample (file, processor.getFormatManager()));
    EXPECT_EQ (layer.getSample().length(), 300);
    EXPECT_EQ (layer.params.rootNote, 64);
}

TEST (SampleLoading, UnreadableFilesLeaveTheLayerAsItWas)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    auto& layer = processor.layer (2);
    const auto good = test::writeWav (folder.file ("good.wav"), test::sine (110.0, 0.5, rate), rate);
    ASSERT_TRUE (layer.loadSample (good, processor.getFormatManager()));
    // A successful load would set the start to 0 and the root to 69 (110 Hz is an A), so 12 and 61
    // survive only if a failed load touches neither.
    layer.params.sampleStartMs = 12.0f;
    layer.params.rootNote = 61;
    const float decayBefore = layer.params.envelope.decayMs;
    const auto versionBefore = layer.getSampleVersion();

    // The fixed seed gives the same noise bytes on every run.
    juce::Random random (20261216);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // 20 bytes end just after the format chunk's size, before any of its fields.
    auto truncatedHeader = wavHeader (0, 36);
    truncatedHeader.setSize (20);

    // Announces almost 2 GB of audio, but only 4 bytes follow.
    auto hugeClaim = wavHeader (0x7ffffff0u, 0x7ffffff8u);
    hugeClaim.append ("\x01\x02\x03\x04", 4);

    auto brokenFormat = wavHeader (8, 44);
    // Byte 22 is the low byte of the little-endian channel count, so 1 becomes 0 while the rest of
    // the header stays valid.
    static_cast<char*> (brokenFormat.getData())[22] = 0; // zero channels
    brokenFormat.append ("\0\0\0\0\0\0\0\0", 8);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const Case cases[] = {
        { "text.txt", juce::MemoryBlock ("hello, not audio", 16) },
        { "empty.wav", wavHeader (0, 36) },
        { "truncated-header.wav", truncatedHeader },
        { "huge-claim.wav", hugeClaim },
        { "no-channels.wav", brokenFormat },
        { "random.wav", noise },
        { "zero-bytes.wav", juce::MemoryBlock() },
    };

    // The cases share one layer, so each also starts from whatever the failed loads before it left
    // behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_FALSE (layer.loadSample (file, processor.getFormatManager()));
        EXPECT_EQ (layer.getFile(), good.getFullPathName());
        // The good file's length: 0.5 s at 44.1 kHz.
        EXPECT_EQ (layer.getSample().length(), 22050);
        EXPECT_EQ (layer.params.sampleStartMs, 12.0f);
        EXPECT_EQ (layer.params.rootNote, 61);
        EXPECT_EQ (layer.params.envelope.decayMs, decayBefore);
        EXPECT_EQ (layer.getSampleVersion(), versionBefore);
    }

    EXPECT_FALSE (layer.loadSample (folder.file ("missing.wav"), processor.getFormatManager()));
    EXPECT_EQ (layer.getFile(), good.getFullPathName());
}

// The editor keeps what it draws from a sample until the version changes: a file loaded again,
// perhaps at the same address with the same name and length, must still count as new.
TEST (SampleLoading, EveryLoadAndClearGivesTheSampleANewVersion)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    auto& layer = processor.layer (0);
    const auto file = test::writeWav (folder.file ("kick.wav"), test::sine (55.0, 0.1, rate), rate);
    const auto load = [&] { return layer.loadSample (file, processor.getFormatManager()); };
    const auto clear = [&]
    {
        layer.clearSample();
        return true;
    };

    const struct
    {
        const char* name;
        std::function<bool()> change;
    } changes[] = { { "load", load },
                    { "the same file again", load },
                    { "clear", clear },
                    { "clear again", clear },
                    { "load after clearing", load } };

    // Keeps all versions so far, starting with that of the layer before its first load, so that a
    // return to an older version fails too, not just a repeat of the last one.
    std::set<std::uint64_t> seen{ layer.getSampleVersion() };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.change());
        EXPECT_TRUE (seen.insert (layer.getSampleVersion()).second) << "a version not seen before";
    }
}
} // namespace
