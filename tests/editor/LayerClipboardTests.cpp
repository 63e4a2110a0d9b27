/*
 * Tests moving a layer between rows as an XML document. The copy action of one row's menu fills
 * the clipboard and the paste action of another applies it, leaving the target's mute and solo
 * alone. Layers are compared by their written XML, so a setting that is stored is compared without
 * being listed here. The second test feeds unsuitable documents straight to StateDocument and
 * expects the layer to stay as it was.
 */
#include <gtest/gtest.h>

#include "editor/LayerClipboard.h"
#include "editor/LayerRow.h"
#include "state/LayerStateXml.h"
#include "state/StateDocument.h"
#include "support/TestAudio.h"

/** Copy and paste of a layer from one row to another through the rows' menu. */
namespace
{
constexpr double rate = 44100.0;

/** Runs the action of the menu item with this text. */
void choose (juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        auto& item = items.getItem();

        if (item.text == text)
        {
            ASSERT_TRUE (item.isEnabled) << text;
            item.action();
            return;
        }
    }

    FAIL() << "no item " << text;
}

/** A layer's element with its row's mute and solo left out. */
juce::String soundOf (const Layer& layer)
{
    auto element = LayerStateXml::write (KickLayerSettings::from (layer.params), 0, layer.getFile());
    element->removeAttribute ("mute");
    element->removeAttribute ("solo");
    return element->toString();
}

TEST (LayerClipboard, ARowsMenuCopiesALayerOntoAnotherRowKeepingItsMuteAndSolo)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    auto& source = processor.layer (1);
    ASSERT_TRUE (source.loadSample (test::writeWav (folder.file ("punch.wav"), test::sine (90.0, 0.4, rate, 0.6f, 2), rate),
                                    processor.getFormatManager()));
    source.params.pitch = 3.5f;
    source.params.envelope.decayMs = 70.0f;
    source.params.sustainMarkerMs = 200.0f;
    source.params.pitchEngine = soundTouchEngine;
    source.chain.setSlotType (2, distortionEffect);
    source.chain.setSlotEnabled (2, true);
    // The source is soloed and the target muted, so a paste that carried these flags along would
    // change both on the target.
    source.params.solo = true;

    auto& target = processor.layer (3);
    target.params.mute = true;

    KickSession session (processor);
    LayerRow sourceRow (processor, session, 1), targetRow (processor, session, 3);
    auto copyMenu = sourceRow.createLayerMenu();
    choose (copyMenu, "Copy layer");
    ASSERT_TRUE (LayerClipboard::holdsLayer());
    // Built after the copy, because choose insists on an enabled item and pasting needs a layer on
    // the clipboard.
    auto pasteMenu = targetRow.createLayerMenu();
    choose (pasteMenu, "Paste layer");

    EXPECT_EQ (target.getFile(), source.getFile());
    EXPECT_EQ (soundOf (target), soundOf (source));
    // Takes one snapshot and compares only the FxChain elements, which soundOf leaves out.
    const auto kick = processor.kick();
    EXPECT_EQ (
        StateDocument::createLayerDocument (kick.layers[3])->getChildByName ("Layer")->getChildByName ("FxChain")->toString(),
        StateDocument::createLayerDocument (kick.layers[1])->getChildByName ("Layer")->getChildByName ("FxChain")->toString());
    EXPECT_TRUE (target.params.mute.get()) << "the row keeps its own mute";
    EXPECT_FALSE (target.params.solo.get()) << "and its own solo";
    EXPECT_TRUE (source.params.solo.get());
}

TEST (LayerClipboard, TextThatIsNoLayerChangesNothing)
{
    ThudcraftAudioProcessor processor;
    processor.layer (0).params.gainDb = -2.0f;
    const auto before = soundOf (processor.layer (0));
    auto kick = processor.kick();
    const auto layerBefore = kick.layers[0];

    // Covers a wrong root element, the right root without any content, and text that is no XML.
    // For the last one parseXML returns null, so there is no document to apply.
    for (const auto* text : { "<ThudcraftPreset/>", "<ThudcraftLayer/>", "not xml" })
    {
        const auto document = juce::parseXML (juce::String (text));
        if (document != nullptr)
        {
            EXPECT_FALSE (StateDocument::applyLayerDocument (*document, kick.layers[0], processor.getFormatManager())) << text;
        }
    }
    EXPECT_TRUE (kick.layers[0] == layerBefore);
    // Puts the kick back through the processor, so the check covers the live layer as well as the
    // snapshot.
    processor.setKick (kick);
    EXPECT_EQ (soundOf (processor.layer (0)), before);
}
} // namespace
