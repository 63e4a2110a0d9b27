/*
 * Lets a sample be picked for one layer, from listing through audition to hand-over. openForLayer
 * sets layerIndex and reads the folders, favourites and recent entries; rebuildCategories turns
 * these into category rows, and fillSampleList turns the current category into samplePaths, which
 * the sample rows index. previewedRow is an index into samplePaths too, so it is reset whenever
 * the paths are replaced. Loading, choosing elsewhere and clearing end in stopAndHide followed by
 * one of the owner's callbacks. The panel is itself the sample list's model, while a nested model
 * serves the category list and forwards to the panel.
 */
#include "SampleBrowserPanel.h"

#include <utility>

#include "../files/LibraryFolder.h"
#include "../files/SettingsFiles.h"
#include "OverlayBox.h"
#include "Palette.h"
#include "SampleRowPainter.h"

namespace
{
constexpr juce::uint8 selectedCategoryAlpha = 0x38;

constexpr int maxBoxWidth = 620;
constexpr int maxBoxHeight = 560;
constexpr int boxPadding = 16;
constexpr int headerHeight = 22;
constexpr int playToggleWidth = 140;
constexpr int sectionGap = 8;
constexpr int footerHeight = 26;
constexpr int closeButtonWidth = 110;
constexpr int footerButtonWidth = 190;
constexpr int footerGap = 8;
constexpr int categoryColumnWidth = 150;
constexpr int genreLabelHeight = 18;
constexpr int genreLabelGap = 2;
constexpr int userButtonGap = 4;
constexpr int userButtonHeight = 22;
constexpr int columnGap = 10;

constexpr float titleFontHeight = 15.0f;

const juce::String userFolderChooserTitle = "Choose USER sample folder...";
const juce::String addUserLibraryText = "+ User-Library";
const juce::String addUserLibraryTooltip =
    "Link your own folder of samples for this layer - will then appear as the \"(USER)\" category on the left.";

/** Calls a callback through a copy, so that it may replace itself while it runs. */
template <typename Callback, typename... Args>
void callThroughCopy (const Callback& callback, Args&&... args)
{
    // The copy keeps the callback's captures alive until the call returns, even if the owner
    // assigns a new one meanwhile. A callback that was never set is skipped.
    if (auto copy = callback; copy != nullptr)
        copy (std::forward<Args> (args)...);
}
} // namespace

SampleBrowserPanel::SampleBrowserPanel (ThudcraftAudioProcessor& processorToUse, KickSession& kickSession) :
    processor (processorToUse), session (kickSession)
{
    setUpHeader();
    setUpLists();
    setUpButtons();
    updateUserFolderButton();
}

SampleBrowserPanel::~SampleBrowserPanel()
{
    stopTimer();
    // The processor is only referenced, so a preview still running would otherwise play on after
    // the panel is gone.
    processor.stopPreview();
}

void SampleBrowserPanel::setUpHeader()
{
    titleLabel.setComponentID ("titleLabel");
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    addAndMakeVisible (titleLabel);

    playSampleToggle.setComponentID ("playSampleToggle");
    playSampleToggle.setToggleState (true, juce::dontSendNotification);
    playSampleToggle.setColour (juce::ToggleButton::textColourId, Palette::textDim);
    addAndMakeVisible (playSampleToggle);

    genreLabel.setComponentID ("genreLabel");
    addAndMakeVisible (genreLabel);
}

void SampleBrowserPanel::setUpLists()
{
    categoryList.setComponentID ("sampleBrowserCategoryList");
    categoryList.setRowHeight (categoryRowHeight);
    addAndMakeVisible (categoryList);

    sampleList.setComponentID ("sampleBrowserList");
    sampleList.setRowHeight (sampleRowHeight);
    // onSpace toggles the preview whatever "Play Sample" says, while onNavigate previews only when
    // it is on.
    sampleList.onSpace = [this] (int row) { togglePreview (row); };
    sampleList.onNavigate = [this] (int row)
    {
        if (playSampleToggle.getToggleState())
            previewRow (row);
    };
    addAndMakeVisible (sampleList);
}

void SampleBrowserPanel::setUpButtons()
{
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &chooseOtherButton, "chooseOtherButton" },
        { &userLibraryButton, "userLibraryButton" },
        { &clearLayerButton, "clearLayerButton" },
        { &closeButton, "closeButton" },
    };

    for (const auto& [button, id] : buttons)
    {
        button->setComponentID (id);
        addAndMakeVisible (*button);
    }

    chooseOtherButton.onClick = [this] { chooseOtherFile(); };
    userLibraryButton.onClick = [this] { chooseUserFolder(); };
    clearLayerButton.onClick = [this] { clearLayer(); };
    closeButton.onClick = [this] { stopAndHide(); };
}

void SampleBrowserPanel::openForLayer (int newLayerIndex, const juce::String& layerName)
{
    // Set first, because the folder lookups below and the row colours depend on it.
    layerIndex = newLayerIndex;
    titleLabel.setText ("Load sample for " + layerName, juce::dontSendNotification);

    const auto library = session.linkedLibrary();
    // With no library linked the layer folder stays an empty File, so no path is built from an
    // empty root.
    layerFolder = library == juce::File() ? juce::File() : LibraryFolder::getLayerFolder (library, layerIndex);
    favorites = LibraryFolder::readFavorites (library);
    recent = LibraryFolder::readRecent (library);
    userFolder = LibraryFolder::absoluteFile (SettingsFiles::readUserLibrary (layerIndex));
    updateUserFolderButton();
    // Needs the four fields read above; calling it earlier would show the previous layer's
    // categories.
    rebuildCategories();

    setVisible (true);
    toFront (false);

    // A visible panel inside a hidden window is not showing, and JUCE expects a component to be on
    // screen when it takes the focus.
    if (sampleList.isShowing())
        sampleList.grabKeyboardFocus();

    startTimer (previewPollMs);
}

void SampleBrowserPanel::rebuildCategories()
{
    categories.buildCategories (layerFolder, userFolder, favorites, recent);
    currentCategoryId = categories.getCurrentId();
    categoryList.updateContent();
    // This only moves the highlight: the category model does not react to selection changes, so
    // the samples are listed by the explicit call below.
    categoryList.selectRow (0);
    fillSampleList();
}

void SampleBrowserPanel::pickCategory (int row)
{
    // Also catches the -1 that linkUserFolder passes when there is no user category, and the -1 of
    // a Return with no row selected.
    if (!juce::isPositiveAndBelow (row, categories.getIds().size()))
        return;

    // A click has already selected the row; a call from linkUserFolder has not.
    if (!categoryList.isRowSelected (row))
        categoryList.selectRow (row);

    currentCategoryId = categories.getIds()[row];
    fillSampleList();

    if (sampleList.isShowing())
        sampleList.grabKeyboardFocus();
}

void SampleBrowserPanel::fillSampleList()
{
    samplePaths.clear();
    // The old row number would mark an unrelated sample in the new list, so the marker and the
    // sound are dropped together.
    previewedRow = -1;
    processor.stopPreview();
    samplePaths = listCategory (currentCategoryId);

    // The list must know its new row count before a row can be selected. An empty category leaves
    // nothing selected.
    sampleList.updateContent();

    if (!samplePaths.isEmpty())
        sampleList.selectRow (0, false, true);

    sampleList.repaint();
}

juce::StringArray SampleBrowserPanel::listCategory (int id) const
{
    // The categories hold the favourites read at opening; stars change them while the panel shows.
    if (id == SampleCategories::favoritesId)
    {
        // Only the favourites are asked of this temporary, so it gets no user folder and no recent
        // entries. The member categories stay as they are, and with them the category rows on
        // screen.
        SampleCategories current;
        current.buildCategories (layerFolder, {}, favorites, {});
        return current.listCategory (id);
    }

    return categories.listCategory (id);
}

void SampleBrowserPanel::linkUserFolder (const juce::File& folder)
{
    // Also guards the settings file: a panel never opened has no layer to link for.
    if (layerIndex < 0 || folder == juce::File() || !folder.isDirectory())
        return;

    SettingsFiles::writeUserLibrary (layerIndex, folder.getFullPathName());
    // Set before the two calls below, which both read userFolder.
    userFolder = folder;
    updateUserFolderButton();
    rebuildCategories();

    // rebuildCategories has gone back to the first category, so the user category is picked
    // afterwards. If it is absent, indexOf gives -1 and the first category stays.
    pickCategory (categories.getIds().indexOf (SampleCategories::userId));
}

void SampleBrowserPanel::updateUserFolderButton()
{
    // A stored folder that no longer exists counts as not linked here, so the button offers to add
    // one again.
    if (userFolder.isDirectory())
    {
        userLibraryButton.setButtonText ("USER: " + userFolder.getFileName());
        userLibraryButton.setTooltip ("Linked USER folder: " + userFolder.getFullPathName()
                                      + "\nClick again to choose a different folder.");
        return;
    }

    userLibraryButton.setButtonText (addUserLibraryText);
    userLibraryButton.setTooltip (addUserLibraryTooltip);
}

void SampleBrowserPanel::chooseUserFolder()
{
    const auto start = userFolder.isDirectory() ? userFolder : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Held in a member because launchAsync returns at once, and destroying the chooser would close
    // its dialog.
    userFolderChooser = std::make_unique<juce::FileChooser> (userFolderChooserTitle, start, "*");

    const auto layerAtLaunch = layerIndex;
    // The SafePointer turns null if the panel is deleted while the dialog is open. Cancelling
    // yields an empty File, which linkUserFolder ignores.
    userFolderChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
        [panel = juce::Component::SafePointer<SampleBrowserPanel> (this), layerAtLaunch] (const juce::FileChooser& chooser)
        {
            // The panel may have been reopened for another layer meanwhile.
            if (panel != nullptr && panel->layerIndex == layerAtLaunch)
                panel->linkUserFolder (chooser.getResult());
        });
}

void SampleBrowserPanel::timerCallback()
{
    // Nothing to do while no row is marked or the marked one still sounds.
    if (previewedRow < 0 || processor.isPreviewPlaying())
        return;

    const auto endedRow = previewedRow;
    previewedRow = -1;
    sampleList.repaintRow (endedRow);
}

void SampleBrowserPanel::previewRow (int row)
{
    if (!isSampleRow (row))
        return;

    // The processor ignores a file it cannot read and plays on; the marker must stay with that sound.
    const auto file = LibraryFolder::absoluteFile (samplePaths[row]);

    // The reader is made only to test the file, and the unique_ptr frees it at once. On failure
    // the earlier preview and its marker stay as they were.
    if (std::unique_ptr<juce::AudioFormatReader> (processor.getFormatManager().createReaderFor (file)) == nullptr)
        return;

    processor.startPreview (file);

    // Going from row 3 to row 7 repaints both, 3 to lose the marker and 7 to gain it. Previewing
    // the same row again repaints it once.
    const auto previousRow = std::exchange (previewedRow, row);

    if (previousRow >= 0 && previousRow != row)
        sampleList.repaintRow (previousRow);

    sampleList.repaintRow (row);
}

void SampleBrowserPanel::togglePreview (int row)
{
    if (!isSampleRow (row))
        return;

    // Any other row starts, the marked row stops. Once timerCallback has cleared the marker, the
    // same row starts afresh.
    if (row != previewedRow)
    {
        previewRow (row);
        return;
    }

    processor.stopPreview();
    previewedRow = -1;
    sampleList.repaintRow (row);
}

// Stores the change in the library and mirrors it in favorites, so the file need not be read
// again. The row must be valid; listBoxItemClicked checks it before calling.
void SampleBrowserPanel::toggleFavorite (int row)
{
    const auto library = session.linkedLibrary();

    if (library == juce::File())
        return;

    const auto path = samplePaths[row];
    const auto wasFavorite = isFavorite (path, favorites);
    LibraryFolder::setFavorite (library, path, !wasFavorite);

    // Removing first means a path is never held twice; a new favourite then goes to the front.
    favorites.removeString (path, false);

    if (!wasFavorite)
        favorites.insert (0, path);

    // A sample that loses its star has to leave the favourites list, so the rows are rebuilt,
    // which also ends any preview. Elsewhere only the star changes.
    if (wasFavorite && currentCategoryId == SampleCategories::favoritesId)
        fillSampleList();
    else
        sampleList.repaintRow (row);
}

void SampleBrowserPanel::loadRow (int row)
{
    if (!isSampleRow (row))
        return;

    const auto path = samplePaths[row];
    const auto library = session.linkedLibrary();

    if (library != juce::File())
        LibraryFolder::addRecent (library, path);

    // The panel is hidden before the owner is called, so the owner may open it again from the
    // callback without it being hidden afterwards.
    stopAndHide();
    callThroughCopy (onLoad, layerIndex, LibraryFolder::absoluteFile (path));
}

void SampleBrowserPanel::stopAndHide()
{
    processor.stopPreview();
    stopTimer();
    setVisible (false);
}

void SampleBrowserPanel::chooseOtherFile()
{
    stopAndHide();
    callThroughCopy (onChooseOther, layerIndex);
}

void SampleBrowserPanel::clearLayer()
{
    stopAndHide();
    callThroughCopy (onClear, layerIndex);
}

int SampleBrowserPanel::getNumRows()
{
    return samplePaths.size();
}

void SampleBrowserPanel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (!isSampleRow (row))
        return;

    const auto x = event.position.x;

    // In a list 428 wide, x up to 27 toggles the preview, x below 428 - 26 = 402 previews if "Play
    // Sample" is on, and the rest is the star. The visible width leaves out the scroll bar, so the
    // star zone moves with it.
    if (x <= (float) playMarkerZoneRight)
        togglePreview (row);
    else if (x < (float) (sampleList.getVisibleRowWidth() - starZoneWidth))
    {
        if (playSampleToggle.getToggleState())
            previewRow (row);
    }
    else
        toggleFavorite (row);
}

void SampleBrowserPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The single click comes first and may have started a preview; loadRow stops it.
    loadRow (row);
}

void SampleBrowserPanel::returnKeyPressed (int lastRowSelected)
{
    loadRow (lastRowSelected);
}

juce::Colour SampleBrowserPanel::layerColour() const
{
    // The clamp matters before the first opening, when layerIndex is -1 and the first colour is
    // used.
    return Palette::layer[(size_t) juce::jlimit (0, (int) Palette::layer.size() - 1, layerIndex)];
}

juce::Rectangle<int> SampleBrowserPanel::getBoxBounds() const
{
    return OverlayBox::centredBox (getLocalBounds(), maxBoxWidth, maxBoxHeight);
}

void SampleBrowserPanel::paint (juce::Graphics& g)
{
    OverlayBox::paintBackdrop (g, getLocalBounds(), getBoxBounds(), true);
}

void SampleBrowserPanel::resized()
{
    auto inner = getBoxBounds().reduced (boxPadding);

    auto header = inner.removeFromTop (headerHeight);
    playSampleToggle.setBounds (header.removeFromRight (playToggleWidth));
    titleLabel.setBounds (header);
    inner.removeFromTop (sectionGap);

    // Header and footer are cut off before the columns, so both span the full width. In a box of
    // 620 by 560, 588 by 528 remain inside the padding; the columns get 528 - 22 - 8 - 26 - 8 =
    // 464 in height, and the sample list 588 - 150 - 10 = 428 in width.
    auto footer = inner.removeFromBottom (footerHeight);
    closeButton.setBounds (footer.removeFromRight (closeButtonWidth));
    footer.removeFromRight (footerGap);
    chooseOtherButton.setBounds (footer.removeFromRight (footerButtonWidth));
    footer.removeFromRight (footerGap);
    clearLayerButton.setBounds (footer.removeFromRight (footerButtonWidth));
    inner.removeFromBottom (sectionGap);

    auto column = inner.removeFromLeft (categoryColumnWidth);
    genreLabel.setBounds (column.removeFromTop (genreLabelHeight));
    column.removeFromTop (genreLabelGap);
    userLibraryButton.setBounds (column.removeFromBottom (userButtonHeight));
    column.removeFromBottom (userButtonGap);
    categoryList.setBounds (column);

    inner.removeFromLeft (columnGap);
    sampleList.setBounds (inner);
}

void SampleBrowserPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // JUCE may ask for rows past the end, which have no path to paint.
    if (isSampleRow (row))
        paintSampleRow (g, row, width, height, rowIsSelected);
}

void SampleBrowserPanel::paintSampleRow (juce::Graphics& g, int row, int width, int height, bool rowIsSelected)
{
    const auto& path = samplePaths[row];
    // The values are matched by position. The last three are all flags (selected, previewed,
    // favourite), so swapping two of them would still compile.
    const SampleRowPainter::Row shown{ LibraryFolder::absoluteFile (path).getFileName(),
                                       peakCache.getPeaks (path),
                                       layerColour(),
                                       rowIsSelected,
                                       row == previewedRow,
                                       isFavorite (path, favorites) };
    SampleRowPainter::paint (g, shown, width, height);
}

int SampleBrowserPanel::CategoryListBoxModel::getNumRows()
{
    // Rows are counted by name here but looked up by id in pickCategory, so names and ids must
    // match row for row.
    return owner->categories.getNames().size();
}

void SampleBrowserPanel::CategoryListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                                 bool rowIsSelected)
{
    owner->paintCategoryRow (g, row, width, height, rowIsSelected);
}

void SampleBrowserPanel::CategoryListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    owner->pickCategory (row);
}

void SampleBrowserPanel::CategoryListBoxModel::returnKeyPressed (int lastRowSelected)
{
    owner->pickCategory (lastRowSelected);
}

void SampleBrowserPanel::paintCategoryRow (juce::Graphics& g, int row, int width, int height, bool rowIsSelected) const
{
    if (juce::isPositiveAndBelow (row, categories.getNames().size()))
        OverlayBox::paintCategoryRow (g, categories.getNames()[row], width, height, rowIsSelected,
                                      layerColour().withAlpha (selectedCategoryAlpha), layerColour());
}
