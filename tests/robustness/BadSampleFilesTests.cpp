#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "bodies/FuzzSeeds.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
constexpr double hostRate = 44100.0;
constexpr int blockSize = 256;
constexpr int layerIndex = 1; // no key tracking: every note plays at the file's own pitch
constexpr double renderSeconds = 0.3;
constexpr float silenceThreshold = 1.0e-4f;
constexpr int mp3Frames = 4;

juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio, double fileRate, int bits)
{
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::MemoryOutputStream (bytes, false), fileRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        EXPECT_NE (writer, nullptr) << format.getFormatName() << " cannot write " << bits << " bits at " << fileRate;

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

void writeChunkHeader (juce::MemoryOutputStream& out, const char* id, int size)
{
    out.write (id, 4);
    out.writeIntBigEndian (size);
}

/** An AIFF-C file of 32-bit float samples ("fl32"), which JUCE reads but does not write. */
juce::MemoryBlock floatAifc (const juce::AudioBuffer<float>& audio, double fileRate)
{
    const auto channels = audio.getNumChannels();
    const auto frames = audio.getNumSamples();
    const auto dataBytes = channels * frames * 4;
    constexpr int versionChunk = 8 + 4, commonChunk = 8 + 24, soundHeader = 8 + 8;

    juce::MemoryOutputStream out;
    writeChunkHeader (out, "FORM", 4 + versionChunk + commonChunk + soundHeader + dataBytes);
    out.write ("AIFC", 4);
    writeChunkHeader (out, "FVER", 4);
    out.writeIntBigEndian ((int) 0xa2805140);
    writeChunkHeader (out, "COMM", 24);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (32);

    // The rate as an 80-bit extended float: biased exponent, then a 64-bit mantissa whose top
    // bit is the integer bit.
    int exponent = 0;
    const auto mantissa = std::frexp (fileRate, &exponent);
    out.writeShortBigEndian ((short) (16382 + exponent));
    out.writeInt64BigEndian ((juce::int64) (juce::uint64) std::ldexp (mantissa, 64));
    out.write ("fl32", 4);
    out.writeShort (0); // empty compression name, padded to an even length

    writeChunkHeader (out, "SSND", 8 + dataBytes);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeFloatBigEndian (audio.getSample (c, i));

    return out.getMemoryBlock();
}

size_t find (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    return (size_t) (std::search (begin, end, id, id + std::strlen (id)) - begin);
}

/** Where the audio data of a generated file begins: everything before it is header. */
size_t audioDataStart (const juce::MemoryBlock& file, const juce::String& extension)
{
    if (extension == ".wav")
        return find (file, "data") + 8;

    if (extension == ".aiff")
        return find (file, "SSND") + 16;

    if (extension == ".flac")
    {
        // "fLaC", then metadata blocks, each a type byte (top bit set on the last) and a 24-bit size.
        const auto* bytes = static_cast<const juce::uint8*> (file.getData());
        auto at = find (file, "fLaC") + 4;

        while (at + 4 <= file.getSize())
        {
            const auto last = (bytes[at] & 0x80) != 0;
            at += 4 + ((size_t) bytes[at + 1] << 16 | (size_t) bytes[at + 2] << 8 | (size_t) bytes[at + 3]);

            if (last)
                break;
        }

        return at;
    }

    // MPEG-1 layer III, mono: the frame header and 17 bytes of side information.
    return 4 + 17;
}

/** The bytes behind an ID3v2 tag of 20 padding bytes, as taggers put in front of FLAC files. */
juce::MemoryBlock withId3Tag (const juce::MemoryBlock& bytes)
{
    constexpr unsigned char tag[] = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20 };
    juce::MemoryBlock tagged (tag, sizeof (tag));
    tagged.append (juce::MemoryBlock (20, true).getData(), 20);
    tagged.append (bytes.getData(), bytes.getSize());
    return tagged;
}

juce::AudioBuffer<float> withValue (juce::AudioBuffer<float> audio, int channel, int index, float value)
{
    audio.setSample (channel, index, value);
    return audio;
}

/** A processor with a kick in one layer, and the note that kick plays. */
class KickLayer
{
public:
    KickLayer() : rig (hostRate, blockSize)
    {
        auto audio = test::sine (60.0, 0.2, hostRate, 0.7f, 2);
        audio.applyGainRamp (0, audio.getNumSamples(), 1.0f, 0.0f);
        rig.load (layerIndex, audio, hostRate);
        kickFile = layer().getFile();
        kickLength = layer().getSample().length();
    }

    Layer& layer() { return rig.layer (layerIndex); }

    juce::AudioBuffer<float> renderNote()
    {
        rig.noteOn();
        return rig.renderSeconds (renderSeconds);
    }

    /** Puts the kick back, so that one wrongly accepted file does not fail every later case. */
    void restore()
    {
        if (layer().getFile() != kickFile)
        {
            EXPECT_TRUE (layer().loadSample (juce::File (kickFile), rig.processor.getFormatManager()));
        }
    }

    bool load (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()) || bytes.isEmpty());
        EXPECT_TRUE (file.existsAsFile() || file.create().wasOk());
        return layer().loadSample (file, rig.processor.getFormatManager());
    }

    test::Rig rig;
    juce::String kickFile;
    int kickLength = 0;

private:
    test::TempFolder folder;
};

struct FileCase
{
    juce::String name;
    juce::MemoryBlock bytes;
};

/** Whether JUCE's own reader finds NaN, infinity or a value beyond 1e30 in a WAV or AIFF file. */
bool holdsUnplayableValue (const FileCase& file)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    auto& format = file.name.endsWith (".wav") ? (juce::AudioFormat&) wav : (juce::AudioFormat&) aiff;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (file.bytes, false), true));

    if (reader == nullptr)
        return false;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const auto x = audio.getSample (c, i); !std::isfinite (x) || std::abs (x) > 1.0e30f)
                return true;

    return false;
}

/** A stereo tone whose middle holds values that alternate between +value and -value. */
juce::AudioBuffer<float> alternating (float value)
{
    auto audio = test::sine (80.0, 0.05, hostRate, 0.5f, 2);

    for (int i = 500; i < 600; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, i % 2 == 0 ? value : -value);

    return audio;
}

/** Float files holding NaN, infinity or values so large that interpolating between them overflows. */
std::vector<FileCase> unplayableValueFiles()
{
    const auto tone = test::sine (80.0, 0.05, hostRate, 0.5f, 2);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    return { { "nan.wav", encode (juce::WavAudioFormat(), withValue (tone, 1, 700, nan), hostRate, 32) },
             { "inf.wav", encode (juce::WavAudioFormat(), withValue (tone, 0, 1, inf), hostRate, 32) },
             { "minus-inf.wav",
               encode (juce::WavAudioFormat(), withValue (tone, 0, tone.getNumSamples() - 1, -inf), hostRate, 32) },
             { "nan.aiff", floatAifc (withValue (tone, 0, 0, nan), hostRate) },
             { "inf.aiff", floatAifc (withValue (tone, 1, 300, inf), hostRate) },
             { "huge-values.wav", encode (juce::WavAudioFormat(), alternating (3.0e38f), hostRate, 32) } };
}

/** A WAV header of 16-bit PCM whose data chunk claims dataBytes, followed by a few bytes. */
juce::MemoryBlock wavClaiming (int channels, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (dataBytes + 36));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt ((int) hostRate);
    out.writeInt ((int) hostRate * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0x11, 64);
    return out.getMemoryBlock();
}

/** Headers that claim more audio than any kick sample holds: the loader must refuse them before
    it allocates for them. */
std::vector<FileCase> hugeClaims()
{
    return { { "64-channels-claiming-380-seconds.wav", wavClaiming (64, 0x7ffffff0u) },
             { "stereo-claiming-more-than-the-file.wav", wavClaiming (2, 44100 * 4) } };
}

std::vector<FileCase> emptyFiles()
{
    const auto none = test::silence (2, 0);
    return { { "no-frames.wav", encode (juce::WavAudioFormat(), none, hostRate, 16) },
             { "no-frames.aiff", encode (juce::AiffAudioFormat(), none, hostRate, 16) },
             { "no-frames.flac", encode (juce::FlacAudioFormat(), none, hostRate, 16) },
             { "zero-bytes.wav", {} },
             { "zero-bytes.aiff", {} },
             { "zero-bytes.flac", {} },
             { "zero-bytes.mp3", {} } };
}

/** Every file cut short at each byte of its header, for every format. */
std::vector<FileCase> truncatedHeaders()
{
    const auto tone = test::sine (80.0, 0.05, hostRate, 0.5f, 2);
    const FileCase whole[] = { { ".wav", encode (juce::WavAudioFormat(), tone, hostRate, 16) },
                               { ".aiff", encode (juce::AiffAudioFormat(), tone, hostRate, 16) },
                               { ".flac", encode (juce::FlacAudioFormat(), tone, hostRate, 16) },
                               { ".flac", withId3Tag (encode (juce::FlacAudioFormat(), tone, hostRate, 16)) },
                               { ".mp3", FuzzSeeds::silentMp3 (mp3Frames) } };
    std::vector<FileCase> cases;

    for (const auto& file : whole)
    {
        const auto headerEnd = audioDataStart (file.bytes, file.name);
        EXPECT_LT (headerEnd, file.bytes.getSize()) << file.name;

        const auto tagged = find (file.bytes, "ID3") == 0 ? "-tagged" : "";

        for (size_t length = 1; length < headerEnd; ++length)
            cases.push_back ({ "cut-at-" + juce::String ((int) length) + tagged + file.name,
                               juce::MemoryBlock (file.bytes.getData(), length) });
    }

    return cases;
}

// A file that holds no playable audio fails to load and leaves the layer exactly as it was: the
// same sample, and the same kick, sample for sample, on the next note.
TEST (BadSampleFiles, UnplayableFilesFailAndTheLayerKeepsItsKick)
{
    KickLayer kick;
    const auto reference = kick.renderNote();
    ASSERT_TRUE (test::allFinite (reference));
    ASSERT_GT (test::peak (reference, 0), 0.1f);

    for (const auto& c : unplayableValueFiles())
        ASSERT_TRUE (holdsUnplayableValue (c)) << c.name << " must really hold the value it was written with";

    std::vector<FileCase> cases = unplayableValueFiles();

    for (auto&& group : { hugeClaims(), emptyFiles(), truncatedHeaders() })
        cases.insert (cases.end(), group.begin(), group.end());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        EXPECT_FALSE (kick.load (c.name, c.bytes));
        EXPECT_EQ (kick.layer().getFile(), kick.kickFile);
        EXPECT_EQ (kick.layer().getSample().length(), kick.kickLength);
        EXPECT_TRUE (test::identical (kick.renderNote(), reference));
        kick.restore();
    }
}

// Files at the edges of what a sample can be still load, and play finite audio for as long as
// the file lasts at the host rate.
TEST (BadSampleFiles, ExtremeButValidFilesLoadAndPlayForTheirLength)
{
    struct Case
    {
        juce::String name;
        juce::MemoryBlock bytes;
        double fileRate;
        int channels, frames;
        float leftPeak, rightPeak; // of the rendered note
    };

    // 32 channels: the first two are heard, the loud rest never is.
    auto manyChannels = test::constant (0.9f, 0.1, 48000.0, 32);
    manyChannels.copyFrom (0, 0, test::sine (100.0, 0.1, 48000.0, 0.5f), 0, 0, manyChannels.getNumSamples());
    manyChannels.copyFrom (1, 0, test::sine (100.0, 0.1, 48000.0, 0.25f), 0, 0, manyChannels.getNumSamples());
    const auto tone = test::sine (100.0, 0.1, hostRate, 0.5f, 2);

    const Case cases[] = {
        // One frame has nothing to interpolate towards: the source ends at once and the note is silent.
        { "one-sample.wav", encode (juce::WavAudioFormat(), test::constant (0.5f, 1.0 / hostRate, hostRate), hostRate, 16),
          hostRate, 1, 1, 0.0f, 0.0f },
        { "one-sample.flac", encode (juce::FlacAudioFormat(), test::constant (0.5f, 1.0 / hostRate, hostRate), hostRate, 16),
          hostRate, 1, 1, 0.0f, 0.0f },
        { "32-channels.wav", encode (juce::WavAudioFormat(), manyChannels, 48000.0, 32), 48000.0, 32, 4800, 0.5f, 0.25f },
        { "384kHz.wav", encode (juce::WavAudioFormat(), test::sine (100.0, 0.1, 384000.0, 0.5f, 2), 384000.0, 32), 384000.0, 2,
          38400, 0.5f, 0.5f },
        { "tagged.flac", withId3Tag (encode (juce::FlacAudioFormat(), tone, hostRate, 16)), hostRate, 2, 4410, 0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        KickLayer kick;
        ASSERT_TRUE (kick.load (c.name, c.bytes));

        const auto& sample = kick.layer().getSample();
        EXPECT_EQ (sample.fileRate, c.fileRate);
        EXPECT_EQ (sample.audio.getNumChannels(), c.channels);
        EXPECT_EQ (sample.length(), c.frames);

        const auto out = kick.renderNote();
        EXPECT_TRUE (test::allFinite (out));
        EXPECT_NEAR (test::peak (out, 0), c.leftPeak, 0.02f);
        EXPECT_NEAR (test::peak (out, 1), c.rightPeak, 0.02f);
        EXPECT_FALSE (kick.layer().voiceA.active) << "the note must end with the sample";

        // The tone may end on a sample that rounds to silence: two samples of slack at the end.
        const auto expectedLength = (int) std::lround (c.frames / c.fileRate * hostRate);
        const auto soundLength = test::lastAbove (out, 0, silenceThreshold) + 1;
        EXPECT_LE (soundLength, expectedLength);
        EXPECT_GE (soundLength, expectedLength - 2);
    }
}
} // namespace
