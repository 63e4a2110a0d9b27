/*
 * Feeds malformed, oversized and blocking preset files to the application's preset loader and to
 * the render command, and checks that both answer within a time limit and with the expected
 * result. The table test writes its presets into a temporary library first, then gives each case a
 * fresh processor, so that values from one case can't pass for those of the next. The last test
 * looks from the other side: a kick with its layers' effect slots filled must stay well under the
 * parser's limits, so that tightening them can't shut out real presets unnoticed.
 */
#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include <functional>

#include "cli/RenderCommand.h"
#include "state/GuardedXmlParser.h"
#include "state/PresetFiles.h"
#include "state/StateDocument.h"
#include "support/HostileFiles.h"
#include "support/TestAudio.h"

namespace
{
// The same limit covers a load and a complete render, so it has to leave room for rendering the
// presets that are valid.
constexpr int answerMs = 2000;

// The root is a level of its own: nested (3) is four elements deep, and nested (maxDepth) goes
// exactly one past the limit.
juce::String nested (int depth)
{
    juce::String text ("<ThudcraftPreset>");

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    for (int i = 0; i < depth; ++i)
        text << "</a>";

    return text + "</ThudcraftPreset>";
}

// All copies address layer 1, and only the last has -4 dB where the others have -9. A final gain
// of -4 therefore shows that the last copy decides.
juce::String repeatedLayers (int count, const juce::File& sample)
{
    juce::String text ("<ThudcraftPreset>");

    for (int i = 0; i < count; ++i)
        text << "<Layer index=\"1\" gainDb=\"" << (i == count - 1 ? "-4" : "-9") << "\" file=\"" << sample.getFullPathName()
             << "\"/>";

    return text + "</ThudcraftPreset>";
}

/** A library folder holding what a careless download or a hostile share could put in it. */
struct HostileLibrary
{
    HostileLibrary()
    {
        sample = test::writeWav (folder.file ("k.wav"), test::sine (90.0, 0.2, 44100.0), 44100.0);
        secret = folder.file ("secret.txt");
        // The word after the equals sign is what the case loop searches for in the error output.
        // It stands in no preset, so finding it there would mean that this file had been read.
        EXPECT_TRUE (secret.replaceWithText ("password=hunter2"));
        fifoSample = test::makeFifo (folder.file ("x.wav"));
    }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    test::TempFolder folder;
    juce::File sample, secret, fifoSample;
};

/** What reading a hostile preset must give in the application and from the command line. */
struct Case
{
    const char* name;
    juce::File preset;
    // True even for presets whose text is rejected: the load then counts as done and leaves
    // default values, so only gainDb tells the two outcomes apart.
    bool appLoads; // loadPreset reports a loaded preset
    float gainDb;  // layer 1's gain afterwards (its default when nothing was read)
    int cliStatus; // the command line's exit status
};

TEST (HostilePresets, EveryHostilePresetAnswersQuicklyInTheAppAndFromTheCommandLine)
{
    HostileLibrary library;
    // Taken from a new processor, so the table follows a changed default. It has to differ from
    // -4, or a rejected preset would look like one that was read.
    const auto defaultGain = ThudcraftAudioProcessor().layer (1).params.gainDb.get();

    // Made outside the table because the loop needs this file again for its list of FIFOs.
    const auto fifoPreset = test::makeFifo (library.folder.file ("fifo.tcpreset"));
    const auto zeroPreset = test::makeLink (library.folder.file ("zero.tcpreset"), "/dev/zero");
    const auto layer = juce::String ("<Layer index=\"1\" gainDb=\"-4\"/>");

    // In the oversized preset the layer stands before the filler, so a default gain there shows
    // that the document is refused as a whole and not read up to the limit. The last case splits
    // the two readers: the application keeps the gain although the sample is a FIFO, while the
    // command line ends with status 2.
    const Case cases[] = {
        { "40,000 nested elements", library.write ("deep.tcpreset", nested (40000)), true, defaultGain, 2 },
        { "one level deeper than allowed", library.write ("deeper.tcpreset", nested (GuardedXmlParser::maxDepth)), true,
          defaultGain, 2 },
        { "a document type naming /dev/zero",
          library.write ("dtd.tcpreset", "<!DOCTYPE p SYSTEM \"/dev/zero\"><ThudcraftPreset>" + layer + "</ThudcraftPreset>"),
          true, defaultGain, 2 },
        { "an external entity naming a local file",
          library.write ("entity.tcpreset", "<!DOCTYPE p [<!ENTITY s SYSTEM \"" + library.secret.getFullPathName()
                                                + "\">]><ThudcraftPreset><Layer index=\"1\" gainDb=\"-4\" note=\"&s;\"/>"
                                                  "</ThudcraftPreset>"),
          true, defaultGain, 2 },
        { "more elements than a kick has",
          library.write ("wide.tcpreset",
                         "<ThudcraftPreset>" + juce::String::repeatedString ("<e/>", 5000) + layer + "</ThudcraftPreset>"),
          true, defaultGain, 2 },
        { "larger than a kick can be",
          library.write ("huge.tcpreset", "<ThudcraftPreset>" + layer + "<!--" + juce::String::repeatedString ("x", 1100000)
                                              + "--></ThudcraftPreset>"),
          true, defaultGain, 2 },
        { "a FIFO", fifoPreset, false, defaultGain, 2 },
        { "a link to /dev/zero", zeroPreset, false, defaultGain, 2 },
        { "a processing instruction then text",
          library.write ("pi.tcpreset", "<ThudcraftPreset><?pi?>text" + layer + "</ThudcraftPreset>"), true, -4.0f, 0 },
        { "a thousand copies of one layer", library.write ("many.tcpreset", repeatedLayers (1000, library.sample)), true, -4.0f,
          0 },
        { "a sample that is a FIFO",
          library.write ("fifo-sample.tcpreset", "<ThudcraftPreset><Layer index=\"1\" gainDb=\"-4\" file=\""
                                                     + library.fifoSample.getFullPathName() + "\"/></ThudcraftPreset>"),
          true, -4.0f, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThudcraftAudioProcessor processor;
        ProcessorState::SessionPart session;
        PresetFiles presets (processor, session);
        const juce::Array<juce::File> fifos{ fifoPreset, library.fifoSample };

        EXPECT_EQ (test::returnsWithin (answerMs, fifos, [&] { return presets.loadPreset (c.preset); }), c.appLoads);
        EXPECT_EQ (processor.layer (1).params.gainDb.get(), c.gainDb);

        juce::MemoryOutputStream out, err;
        const auto wav = library.folder.file ("out.wav");
        const auto status = test::returnsWithin (
            answerMs, fifos,
            [&] {
                return runRenderCommand ({ c.preset.getFullPathName(), "--out", wav.getFullPathName() }, out, err);
            });
        EXPECT_EQ (status, c.cliStatus) << err.toString();
        // The output exists exactly when the status is 0; a failed run may not leave a file
        // behind.
        EXPECT_EQ (wav.existsAsFile(), c.cliStatus == 0);
        EXPECT_FALSE (err.toString().contains ("hunter2"));
        // The cases share one output name, so a file left here would make the next failing case
        // look as if it had written one.
        wav.deleteFile();
    }
}

TEST (HostilePresets, ARealKickIsWellInsideTheParsersLimits)
{
    ThudcraftAudioProcessor processor;

    for (int i = 0; i < Layer::numLayers; ++i)
        for (int slot = 0; slot < FxChain::numSlots; ++slot)
            processor.layer (i).chain.setSlotType (slot, distortionEffect);

    const auto text = StateDocument::createDocument (processor.kick(), {}, test::withoutKnobs)->toString();
    const auto root = GuardedXmlParser::parse (text);
    ASSERT_NE (root, nullptr);

    int elements = 0;
    // Counts each element on entry and returns the depth of its subtree, 1 for an element without
    // children. It is a std::function because the lambda has to call itself by name.
    std::function<int (const juce::XmlElement&)> depthOf = [&] (const juce::XmlElement& e)
    {
        ++elements;
        int deepest = 0;

        for (const auto* child : e.getChildIterator())
            deepest = juce::jmax (deepest, depthOf (*child));

        return deepest + 1;
    };

    // The walk must run before elements is read, since it does the counting. The kick may use at
    // most half of the allowed depth, a quarter of the elements and a sixteenth of the bytes.
    const auto depth = depthOf (*root);
    EXPECT_LE (depth * 2, GuardedXmlParser::maxDepth);
    EXPECT_LE (elements * 4, GuardedXmlParser::maxElements);
    EXPECT_LE ((size_t) text.getNumBytesAsUTF8() * 16, GuardedXmlParser::maxTextBytes);
}
} // namespace
