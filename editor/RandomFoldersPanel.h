#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"

/** The overlay where the user chooses, per layer, the folders RANDOM may draw from: "Basic" (the
    layer folder), each category sub-folder of the layer folder and "(USER)" (the layer's linked
    user folder), each with a check box.

    A click writes the layer's checked folders at once; nothing waits for "Close". Only the clicked
    folder changes: the others keep what the file holds at that moment (another instance may have
    ticked one), under the list's lock. Entries of the stored selection that are no longer offered
    are dropped at that write.
*/
class RandomFoldersPanel final : public juce::Component, public juce::ListBoxModel
{
public:
    static constexpr int numLayers = Layer::numLayers;

    RandomFoldersPanel (ThudcraftAudioProcessor& processor, KickSession& session);
    ~RandomFoldersPanel() override;

    /** Shows the panel in front, on the layer last selected (layer 0 at first), with its list
        read afresh. */
    void open();

    /** Shows a layer's folders; numbers outside 0..4 are ignored. */
    void selectLayer (int layer);

    [[nodiscard]] int getCurrentLayer() const noexcept { return currentLayer; }

    /** The offered folder entries, in list order, and whether each is checked. */
    [[nodiscard]] const juce::StringArray& getEntries() const noexcept { return entries; }
    [[nodiscard]] bool isChecked (int row) const noexcept { return checked[row]; }

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setUpLabel (juce::Label& label, const juce::String& id, const juce::String& text, float fontHeight);
    void setUpTab (int layer);
    void rebuildList();
    void addEntry (const juce::String& name, const juce::StringArray& selection);
    [[nodiscard]] juce::Colour layerColour() const;
    [[nodiscard]] juce::Rectangle<int> boxBounds() const;
    void layOutTabs (juce::Rectangle<int> row);

    ThudcraftAudioProcessor& processor;
    KickSession& session;
    int currentLayer = 0;

    juce::Label titleLabel, descriptionLabel;
    std::array<juce::TextButton, numLayers> tabs;
    juce::ListBox folderList{ "randomFoldersList" };
    juce::StringArray entries;
    juce::Array<bool> checked;
    juce::TextButton closeButton{ "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomFoldersPanel)
};
