/*
 * Runs an overlay with one tab per layer and a list of folders with check boxes. Changing the tab
 * and reopening the panel both go through selectLayer, which sets currentLayer and has rebuildList
 * fill entries and checked, two arrays with one element per row, from the linked library and the
 * stored selection. Painting works from those arrays and does not read the settings. A click goes
 * the other way: listBoxItemClicked edits the stored selection through SettingsFiles, then reads
 * it back into checked.
 */
#include "RandomFoldersPanel.h"

#include "../files/LibraryFolder.h"
#include "../files/SampleFiles.h"
#include "../files/SettingsFiles.h"
#include "../files/TextFiles.h"
#include "OverlayBox.h"
#include "Palette.h"

namespace
{
constexpr int boxMaxWidth = 420;
constexpr int boxMaxHeight = 460;
constexpr int boxInset = 16;

constexpr float titleFontHeight = 15.0f;
constexpr float descriptionFontHeight = 11.5f;
constexpr float entryFontHeight = 12.5f;

constexpr int titleHeight = 22;
constexpr int descriptionGap = 4, descriptionHeight = 16;
constexpr int tabGap = 10, tabHeight = 26;
// A tab is tabNarrowing pixels narrower than its column, so minTabColumn is the narrowest column
// that still leaves it a pixel: 5 - 4 = 1.
constexpr int tabInset = 2, tabNarrowing = 4, minTabColumn = 5;
constexpr int listGap = 10, listFooterGap = 8;
constexpr int rowHeight = 24;
constexpr int closeWidth = 110, closeHeight = 26;

constexpr float checkBoxX = 10.0f, checkBoxSize = 14.0f, checkBoxCorner = 3.0f, checkBoxLine = 1.5f;
// The mark shares the box's centre: 10 + 14 / 2 = 17 and 13 + 8 / 2 = 17. Moving or resizing one
// means adjusting the other.
constexpr float checkMarkX = 13.0f, checkMarkSize = 8.0f, checkMarkCorner = 2.0f;
constexpr int entryTextX = 34, entryTextMargin = 40;

/** Whether a sub-folder's name can stand in the selection file for that folder alone. A name
    like a special entry would mean the layer folder or the user folder to RANDOM; a name holding
    a line end would split into several entries, so the file could not be written while it is
    checked. */
bool isSelectableFolderName (const juce::String& name)
{
    return name != SettingsFiles::basicEntry && name != SettingsFiles::userEntry && !TextFiles::holdsLineEnd (name);
}
} // namespace

RandomFoldersPanel::RandomFoldersPanel (ThudcraftAudioProcessor& processorToEdit, KickSession& kickSession) :
    processor (processorToEdit), session (kickSession)
{
    setUpLabel (titleLabel, "titleLabel", "Random button: folders per layer", titleFontHeight);
    // Replaces the plain font that setUpLabel has just set, so it has to come after that call.
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    setUpLabel (descriptionLabel, "descriptionLabel", "Choose which folders RANDOM may pick a sample from for this layer.",
                descriptionFontHeight);
    descriptionLabel.setColour (juce::Label::textColourId, Palette::textDim);

    for (int layer = 0; layer < numLayers; ++layer)
        setUpTab (layer);

    folderList.setComponentID ("randomFoldersList");
    folderList.setRowHeight (rowHeight);
    folderList.setColour (juce::ListBox::backgroundColourId, Palette::panel);
    folderList.setModel (this);
    addAndMakeVisible (folderList);

    closeButton.setComponentID ("closeButton");
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    selectLayer (currentLayer);
}

RandomFoldersPanel::~RandomFoldersPanel()
{
    // The list keeps a plain pointer to this panel as its model. entries and checked are declared
    // after the list and so are destroyed before it; detaching first keeps it from asking for rows
    // that are gone.
    folderList.setModel (nullptr);
}

void RandomFoldersPanel::setUpLabel (juce::Label& label, const juce::String& id, const juce::String& text, float fontHeight)
{
    label.setComponentID (id);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight));
    addAndMakeVisible (label);
}

void RandomFoldersPanel::setUpTab (int layer)
{
    auto& tab = tabs[(size_t) layer];
    tab.setComponentID ("layerTab" + juce::String (layer));
    tab.setButtonText (processor.layer (layer).name);
    tab.setColour (juce::TextButton::buttonOnColourId, Palette::layer[(size_t) layer]);
    tab.setColour (juce::TextButton::textColourOnId, Palette::textOn (Palette::layer[(size_t) layer]));
    tab.onClick = [this, layer] { selectLayer (layer); };
    addAndMakeVisible (tab);
}

void RandomFoldersPanel::open()
{
    // Selecting the same layer again is not skipped: it is what rereads the folders and the stored
    // selection after the panel was hidden.
    selectLayer (currentLayer);
    setVisible (true);
    toFront (false);
}

void RandomFoldersPanel::selectLayer (int layer)
{
    if (!juce::isPositiveAndBelow (layer, numLayers))
        return;

    currentLayer = layer;

    // The tabs are not a radio group, so each one's state is set here. A notification would count
    // as a click and call selectLayer again from within itself.
    for (int i = 0; i < numLayers; ++i)
        tabs[(size_t) i].setToggleState (i == currentLayer, juce::dontSendNotification);

    rebuildList();
}

void RandomFoldersPanel::rebuildList()
{
    entries.clear();
    checked.clear();

    const auto library = session.linkedLibrary();

    // Without a linked library the list stays empty, even if the layer has a user folder.
    if (library != juce::File())
    {
        // Read once and passed to each addEntry, so all the rows are checked against the same
        // state of the file.
        const auto selection = SettingsFiles::readRandomFolders (currentLayer);
        addEntry (SettingsFiles::basicEntry, selection);

        for (const auto& folder : SampleFiles::findSubFolders (LibraryFolder::getLayerFolder (library, currentLayer)))
            if (isSelectableFolderName (folder.getFileName()))
                addEntry (folder.getFileName(), selection);

        if (SettingsFiles::readUserLibrary (currentLayer).isNotEmpty())
            addEntry (SettingsFiles::userEntry, selection);
    }

    // Another layer may offer the same number of rows under other names, so the rows are repainted
    // as well as recounted.
    folderList.updateContent();
    folderList.repaint();
}

void RandomFoldersPanel::addEntry (const juce::String& name, const juce::StringArray& selection)
{
    // Both arrays grow together, which keeps checked[i] the state of entries[i]. The comparison
    // respects case.
    entries.add (name);
    checked.add (selection.contains (name, false));
}

juce::Colour RandomFoldersPanel::layerColour() const
{
    return Palette::layer[(size_t) juce::jlimit (0, numLayers - 1, currentLayer)];
}

int RandomFoldersPanel::getNumRows()
{
    return entries.size();
}

void RandomFoldersPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    g.fillAll (Palette::panel);

    // JUCE may ask for rows past the end of the list; those get the background only.
    if (!juce::isPositiveAndBelow (rowNumber, entries.size()))
        return;

    const auto isOn = checked[rowNumber];
    const auto centreY = (float) height * 0.5f;
    g.setColour (isOn ? layerColour() : Palette::textDim);
    g.drawRoundedRectangle (checkBoxX, centreY - checkBoxSize * 0.5f, checkBoxSize, checkBoxSize, checkBoxCorner, checkBoxLine);

    if (isOn)
        g.fillRoundedRectangle (checkMarkX, centreY - checkMarkSize * 0.5f, checkMarkSize, checkMarkSize, checkMarkCorner);

    g.setColour (juce::Colours::white);
    g.setFont (entryFontHeight);
    g.drawText (entries[rowNumber], entryTextX, 0, width - entryTextMargin, height, juce::Justification::centredLeft, true);
}

void RandomFoldersPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (!juce::isPositiveAndBelow (row, entries.size()))
        return;

    // Only the clicked entry changes: the others keep what the file holds now, under the list's
    // lock, so a tick another instance made meanwhile is kept and shown.
    const auto clicked = entries[row];
    SettingsFiles::editRandomFolders (currentLayer,
                                      [this, &clicked] (const juce::StringArray& stored)
                                      {
                                          juce::StringArray selection;

                                          // An entry is kept if it is stored or clicked, but not
                                          // both. With A stored, clicking B gives A (true !=
                                          // false) and B (false != true); clicking A gives nothing
                                          // for A (true != true), so it is unticked.
                                          for (const auto& entry : entries)
                                              if (stored.contains (entry) != (entry == clicked))
                                                  selection.add (entry);

                                          return selection;
                                      });

    // The boxes are set from what the file holds after the edit, not from what the click asked
    // for.
    const auto selection = SettingsFiles::readRandomFolders (currentLayer);

    for (int i = 0; i < entries.size(); ++i)
        checked.set (i, selection.contains (entries[i]));

    folderList.repaint();
}

juce::Rectangle<int> RandomFoldersPanel::boxBounds() const
{
    return OverlayBox::centredBox (getLocalBounds(), boxMaxWidth, boxMaxHeight);
}

void RandomFoldersPanel::paint (juce::Graphics& g)
{
    OverlayBox::paintBackdrop (g, getLocalBounds(), boxBounds(), true);
}

void RandomFoldersPanel::resized()
{
    auto area = boxBounds().reduced (boxInset);
    closeButton.setBounds (area.getRight() - closeWidth, area.getBottom() - closeHeight, closeWidth, closeHeight);

    titleLabel.setBounds (area.removeFromTop (titleHeight));
    area.removeFromTop (descriptionGap);
    descriptionLabel.setBounds (area.removeFromTop (descriptionHeight));
    area.removeFromTop (tabGap);
    layOutTabs (area.removeFromTop (tabHeight));
    area.removeFromTop (listGap);
    // Keeps the list clear of the close button, which was placed without being cut from the area.
    // In a box 460 high, 428 remain inside the inset, 88 go to the parts above and 34 here,
    // leaving 306 for the list.
    area.removeFromBottom (closeHeight + listFooterGap);
    folderList.setBounds (area);
}

void RandomFoldersPanel::layOutTabs (juce::Rectangle<int> row)
{
    const auto columnWidth = row.getWidth() / numLayers;

    for (int layer = 0; layer < numLayers; ++layer)
    {
        // The last column takes what the division left over. A row 388 wide with five layers gives
        // four columns of 77 and a last one of 80.
        const auto column = layer == numLayers - 1 ? row : row.removeFromLeft (columnWidth);
        const auto tabWidth = column.getWidth() < minTabColumn ? 0 : column.getWidth() - tabNarrowing;
        tabs[(size_t) layer].setBounds (column.getX() + tabInset, column.getY(), tabWidth, column.getHeight());
    }
}
