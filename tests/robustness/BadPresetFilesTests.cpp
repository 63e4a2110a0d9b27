#include <gtest/gtest.h>

#include "state/PresetFiles.h"
#include "support/TestAudio.h"

namespace
{
// Damaged text around a valid layer element: the layer must still be read, and reading must
// end. JUCE's parser hangs on a processing instruction followed by text inside an element and
// reads past the end of a file whose last bytes are a broken UTF-8 sequence.
TEST (BadPresetFiles, DamagedTextAroundTheDocumentStillReadsIt)
{
    const juce::String layer ("<Layer index=\"2\" gainDb=\"-4.0\"/>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    auto brokenUtf8 = text ("<ThudcraftPreset>" + layer + "</ThudcraftPreset>");
    brokenUtf8.append ("\xe5", 1);
    auto latin1 = text ("<ThudcraftPreset note=\"caf");
    latin1.append ("\xe9\">", 3);
    latin1.append (layer.toRawUTF8(), layer.getNumBytesAsUTF8());
    latin1.append ("</ThudcraftPreset>", 18);

    const Case cases[] = {
        { "instruction then text", text ("<ThudcraftPreset><?pi?>text" + layer + "</ThudcraftPreset>") },
        { "instructions everywhere",
          text ("<?xml version=\"1.0\"?><?a?><ThudcraftPreset><?b?> <?c?>x" + layer + "<?d?>y</ThudcraftPreset><?e?>") },
        { "broken UTF-8 at the end", brokenUtf8 },
        { "Latin-1 in an attribute", latin1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TempFolder folder;
        ThudcraftAudioProcessor processor;
        ProcessorState::SessionPart session;
        PresetFiles presets (processor, session);
        const auto file = folder.file ("damaged.tcpreset");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        ASSERT_TRUE (presets.loadPreset (file));
        EXPECT_EQ (processor.layer (2).params.gainDb.get(), -4.0f);
    }
}
} // namespace
