/*
 * Lists the library's presets by category, plays their preview files and saves the kick as a new
 * preset. Rebuilding the categories refills the preset list, which also stops a playing preview. A
 * save passes from the file chooser, through a question if a preset would be replaced, to the
 * preset writer, whose callbacks rebuild the lists and queue a preview render. The queue feeds one
 * background job at a time; the timer polls that job, reports a failure, rebuilds the lists and
 * starts the next. The same timer notices when a played preview has ended.
 */
#include "PresetBrowserPanel.h"

#include "../files/LibraryFolder.h"
#include "../engine/KickRenderer.h"
#include "../files/SampleFiles.h"
#include "../library/KickClone.h"
#include "OverlayBox.h"
#include "Palette.h"

namespace
{
constexpr int boxMaxWidth = 560;
constexpr int boxMaxHeight = 520;
constexpr int inset = 16;
constexpr int headerHeight = 22;
constexpr int gap = 8;
constexpr int footerHeight = 26;
constexpr int closeWidth = 110;
constexpr int saveAsWidth = 140;
constexpr int categoryColumnWidth = 150;
constexpr int categoryLabelHeight = 18;
constexpr int columnGap = 10;
constexpr float titleFontHeight = 15.0f;
constexpr float categoryLabelFontHeight = 12.0f;
constexpr float presetFontHeight = 13.0f;
constexpr juce::uint8 categoryHighlightAlpha = 0x2e;
// 0x40 of 0xff is about a quarter strength, for the marker of a preset that has no preview file.
constexpr juce::uint8 unavailableMarkerAlpha = 0x40;
constexpr float selectedBrightening = 0.15f;
constexpr float selectedNameBrightening = 0.3f;
constexpr int loadedEdgeWidth = 3;
const char* const saveDialogTitle = "Save preset as...";
const char* const presetPattern = "*.tcpreset";
const char* const replaceTitle = "Replace preset?";
const char* const replaceButtonText = "Replace";
const char* const cancelButtonText = "Cancel";
} // namespace

// The panel itself is the preset list's model, so the category list needs a separate one. It holds
// no rows of its own but reads the panel's categoryNames, and so must not be used after the panel
// has gone.
class PresetBrowserPanel::CategoryListBoxModel final : public juce::ListBoxModel
{
public:
    explicit CategoryListBoxModel (PresetBrowserPanel& owner) : panel (owner) {}

    int getNumRows() override { return panel.categoryNames.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        // A list box may also paint rows past the last one to fill its height, so the row is
        // checked before it is used as an index.
        if (juce::isPositiveAndBelow (row, panel.categoryNames.size()))
            OverlayBox::paintCategoryRow (g, panel.categoryNames[row], width, height, selected,
                                          Palette::accent.withAlpha (categoryHighlightAlpha), Palette::accent);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent&) override { panel.pickCategory (row); }
    void returnKeyPressed (int lastRowSelected) override { panel.pickCategory (lastRowSelected); }

private:
    PresetBrowserPanel& panel;
};

PresetBrowserPanel::PresetBrowserPanel (ThudcraftAudioProcessor& owner, KickSession& kickSession) :
    processor (owner), session (kickSession), categoryModel (std::make_unique<CategoryListBoxModel> (*this))
{
    // askToReplace and showProblem both get a working default in this constructor, because saveTo
    // and save call them without checking that they are set.
    askToReplace = [this] (const juce::String& presetName, std::function<void()> replace)
    { askWithAlert (presetName, std::move (replace)); };
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    categoryLabel.setFont (juce::Font (categoryLabelFontHeight, juce::Font::bold));
    categoryLabel.setColour (juce::Label::textColourId, Palette::textDim);

    categoryList.setModel (categoryModel.get());
    categoryList.setComponentID ("presetBrowserCategoryList");
    presetList.setModel (this);
    presetList.setRowHeight (presetRowHeight);
    presetList.setComponentID ("presetBrowserList");

    saveAsButton.setComponentID ("saveAsButton");
    saveAsButton.onClick = [this] { saveAs(); };
    closeButton.setComponentID ("closeButton");
    closeButton.onClick = [this]
    {
        // Closing only hides the panel. The timer runs on, so a render in progress is still
        // followed and queued ones still start.
        setVisible (false);
        processor.stopPreview();
    };

    previewStatusLabel.setComponentID ("previewStatusLabel");
    previewStatusLabel.setFont (juce::Font (categoryLabelFontHeight));
    previewStatusLabel.setColour (juce::Label::textColourId, Palette::textDim);

    for (auto* child : std::initializer_list<juce::Component*>{ &titleLabel, &categoryLabel, &categoryList, &presetList,
                                                                &saveAsButton, &closeButton, &previewStatusLabel })
        addAndMakeVisible (child);

    // These callbacks may hold a bare pointer to the panel because presetWriter is its member and
    // goes with it.
    presetWriter.onPresetsChanged = [this] { rebuildCategories(); };
    presetWriter.renderPreviewLater = [this] (const juce::File& preset) { renderPreviewLater (preset); };
    // followPreviewJob passes the job's subject, which is the preset file, so the message names
    // the preset and not the preview.
    presetWriter.onPreviewFailed = [this] (const juce::File& preset)
    {
        showProblem ("\"" + PresetFiles::displayName (preset.getFullPathName())
                     + "\" was saved, but its preview could not be written. Is the disk full?");
    };
    showProblem = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, saveDialogTitle, message); };

    // This must stay after the callbacks are set: if the job has already finished and failed,
    // followPreviewJob calls onPreviewFailed, and through it showProblem, right away. Polling
    // begins without waiting for open(), because startNextPreview starts nothing while a job is
    // held.
    if (session.getJobs().isHeld (KickJobs::Kind::presetPreview))
    {
        followPreviewJob(); // one from a panel that has gone
        startTimer (previewPollMs);
    }
}

PresetBrowserPanel::~PresetBrowserPanel()
{
    // Members are destroyed after this body, so the lists let go of their models while the panel
    // and categoryModel are still whole. A running render is left alone, as its job uses nothing
    // of the panel.
    presetList.setModel (nullptr);
    categoryList.setModel (nullptr);
}

void PresetBrowserPanel::open()
{
    rebuildCategories();
    setVisible (true);
    // Passing false keeps toFront from taking the focus for the panel. focusPresetList gives it to
    // the list instead, and has to come after setVisible because it skips a list that is not
    // showing.
    toFront (false);
    focusPresetList();
    startTimer (previewPollMs);
}

juce::File PresetBrowserPanel::libraryFolder() const
{
    return session.linkedLibrary();
}

// Fills categoryNames, categoryIds and categoryFolders in step, so that one position means the
// same category in all three; pickCategory and currentCategoryFolder depend on it. It returns to
// the first category and preset each time, also after a save or a finished render.
void PresetBrowserPanel::rebuildCategories()
{
    categoryNames.clear();
    categoryIds.clear();
    categoryFolders.clear();

    const auto library = libraryFolder();
    // An empty File stands for "no library", here as in previewFileFor.
    presetsFolder = library == juce::File() ? juce::File() : library.getChildFile (PresetFiles::presetsFolderName);

    categoryFolders.add (presetsFolder);
    categoryNames.add ("Basic");
    categoryIds.add (basicId);

    for (const auto& folder : SampleFiles::findSubFolders (presetsFolder))
    {
        if (folder.getFileName().startsWithChar ('.'))
            continue;

        categoryFolders.add (folder);
        categoryNames.add (folder.getFileName());
        // The array has not grown yet at this point, so the ids run on from Basic's 1: the first
        // sub-folder gets 1 + 1 = 2, the next 1 + 2 = 3.
        categoryIds.add (basicId + categoryIds.size());
    }

    categoryList.updateContent();
    currentCategoryId = basicId;
    // The category model answers clicks and Return, not a selection made in code, so
    // fillPresetList has to be called explicitly below.
    categoryList.selectRow (0);
    categoryList.repaint();
    fillPresetList();
}

void PresetBrowserPanel::pickCategory (int row)
{
    if (!juce::isPositiveAndBelow (row, categoryIds.size()))
        return;

    currentCategoryId = categoryIds[row];
    fillPresetList();
    // With the focus moved, the arrow keys and Return act on the presets from here on.
    focusPresetList();
}

void PresetBrowserPanel::focusPresetList()
{
    // Focus can only go to a list on screen; a panel opened in a hidden window has none to give.
    if (presetList.isShowing())
        presetList.grabKeyboardFocus();
}

juce::File PresetBrowserPanel::currentCategoryFolder() const
{
    // An unknown id gives position -1, which fails the range check and leads to the presets
    // folder.
    const int position = categoryIds.indexOf (currentCategoryId);
    return juce::isPositiveAndBelow (position, categoryFolders.size()) ? categoryFolders[position] : presetsFolder;
}

void PresetBrowserPanel::fillPresetList()
{
    presetFiles.clear();
    // previewedRow is an index into presetFiles and means nothing once the list changes, so the
    // playback ends with it.
    previewedRow = -1;
    processor.stopPreview();

    for (const auto& path : PresetFiles::listPresets (currentCategoryFolder()))
        presetFiles.add (juce::File (path));

    presetList.updateContent();
    if (!presetFiles.isEmpty())
        presetList.selectRow (0);
    // Two categories can have the same number of presets, so the repaint does not depend on the
    // row count having changed.
    presetList.repaint();
}

juce::File PresetBrowserPanel::previewFileFor (const juce::File& preset) const
{
    const auto library = libraryFolder();
    return library == juce::File() ? juce::File() : PresetFiles::getPreviewFile (library, preset);
}

// With row 2 playing, a click on row 5 starts row 5's preview and repaints both rows; a second
// click on row 5 stops it and leaves previewedRow at -1. A click on a row without a preview file
// also silences whatever was playing.
void PresetBrowserPanel::clickPreset (int row)
{
    if (!juce::isPositiveAndBelow (row, presetFiles.size()))
        return;

    presetList.selectRow (row);
    // Kept because the branches below overwrite previewedRow, and the old row's marker must be
    // redrawn too.
    const int previous = previewedRow;

    if (row == previewedRow)
    {
        stopPreviewMarker();
    }
    else if (const auto preview = previewFileFor (presetFiles[row]); preview.existsAsFile())
    {
        processor.startPreview (preview);
        previewedRow = row;
    }
    else
    {
        stopPreviewMarker();
    }

    repaintRow (previous);
    repaintRow (row);
}

void PresetBrowserPanel::stopPreviewMarker()
{
    processor.stopPreview();
    previewedRow = -1;
}

// Accepts previewedRow as it stands: -1, for no row, is ignored.
void PresetBrowserPanel::repaintRow (int row)
{
    if (row >= 0)
        presetList.repaintRow (row);
}

void PresetBrowserPanel::loadRow (int row)
{
    if (!juce::isPositiveAndBelow (row, presetFiles.size()))
        return;

    // The clicks of a double-click have already gone through clickPreset and may have started the
    // preview. previewedRow is left as it is; the timer clears it once nothing plays.
    processor.stopPreview();

    // The editor's callback hides this panel and may replace the callback itself.
    if (auto load = onLoadPreset)
        load (presetFiles[row]);
}

// The preset joins the end of the queue and starts at once if no render is held. Starting the
// timer here covers a save made before open() was ever called, as without polling the result would
// not be collected.
void PresetBrowserPanel::renderPreviewLater (const juce::File& preset)
{
    previewsToRender.add (preset);
    startNextPreview();
    startTimer (previewPollMs);
}

// The loop is there for presets it has to drop: one without a library is skipped and the next one
// tried. Once a job has started, its kind is held and the loop ends.
void PresetBrowserPanel::startNextPreview()
{
    auto& jobs = session.getJobs();

    while (!jobs.isHeld (KickJobs::Kind::presetPreview) && !previewsToRender.isEmpty())
    {
        const auto preset = previewsToRender.removeAndReturn (0);
        const auto preview = previewFileFor (preset);

        // Without a library there is no preview to write, and nothing to report.
        if (preview == juce::File())
        {
            // The lists are still rebuilt, as followPreviewJob would have done after a render.
            rebuildCategories();
            continue;
        }

        // The job holds the processor, which outlives the session, and nothing of the panel.
        jobs.start (KickJobs::Kind::presetPreview, preset,
                    "Rendering the preview of \"" + PresetFiles::displayName (preset.getFullPathName()) + "\"...",
                    [&kick = processor, preview] (BackgroundJob& job)
                    {
                        // Prepared only as the kick is, so that the preview is what the kick itself renders.
                        const auto clone = KickClone::makeForJob (job, kick, KickClone::Preparing::likeTheKick);
                        // Each step runs only if the one before it succeeded, so the folder exists
                        // before the file is written, and a null clone is never rendered.
                        const auto written = clone != nullptr && preview.getParentDirectory().createDirectory().wasOk()
                                             && KickRenderer (*clone).renderNoteToFile (preview, PresetFiles::previewNote);
                        // The result carries no text in either case; the message for a failure is
                        // put together from the job's subject.
                        return written ? BackgroundJob::Result::success ({}) : BackgroundJob::Result::failure ({});
                    });
        // Shown at once instead of at the next poll, up to 125 ms later.
        previewStatusLabel.setText (jobs.doingOf (KickJobs::Kind::presetPreview), juce::dontSendNotification);
    }
}

void PresetBrowserPanel::followPreviewJob()
{
    auto& jobs = session.getJobs();

    if (jobs.isRunning (KickJobs::Kind::presetPreview))
    {
        previewStatusLabel.setText (jobs.doingOf (KickJobs::Kind::presetPreview), juce::dontSendNotification);
        return;
    }

    const auto finished = jobs.takeFinished (KickJobs::Kind::presetPreview);
    // This return is what keeps an idle poll harmless: going on would rebuild the lists, and so
    // reset the category and selection, eight times a second.
    if (!finished)
        return;

    previewStatusLabel.setText ({}, juce::dontSendNotification);

    if (!finished->result.succeeded && presetWriter.onPreviewFailed)
        presetWriter.onPreviewFailed (finished->subject);

    // The rebuild also repaints the rows, whose markers depend on whether a preview file now
    // exists.
    rebuildCategories();
    startNextPreview();
}

void PresetBrowserPanel::timerCallback()
{
    followPreviewJob();

    // Checked after followPreviewJob, which may have rebuilt the list and already set previewedRow
    // back to -1.
    if (previewedRow >= 0 && !processor.isPreviewPlaying())
    {
        const int ended = previewedRow;
        previewedRow = -1;
        repaintRow (ended);
    }
}

void PresetBrowserPanel::saveAs()
{
    // The current category's folder, or the presets folder when the category is unknown.
    saveChooser = std::make_unique<juce::FileChooser> (saveDialogTitle, currentCategoryFolder(), presetPattern);
    // The dialog returns at once and answers later, when the panel may be gone, so the callback
    // holds a pointer that turns null with it. The chooser is a member because it has to live
    // until the answer comes.
    juce::Component::SafePointer<PresetBrowserPanel> safeThis (this);
    // Not the chooser's own overwrite warning: it looks only at the name as typed, without the
    // extension saveTo adds.
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode,
                              [safeThis] (const juce::FileChooser& chooser)
                              {
                                  // A cancelled dialog gives an empty File.
                                  if (safeThis != nullptr && chooser.getResult() != juce::File())
                                      safeThis->saveTo (chooser.getResult());
                              });
}

void PresetBrowserPanel::saveTo (const juce::File& chosen)
{
    const auto file = PresetFiles::presetFileFor (chosen);
    const auto replaced = PresetFiles::findPresetReplacedBy (file);

    if (replaced == juce::File())
    {
        save (file);
        return;
    }

    juce::Component::SafePointer<PresetBrowserPanel> safeThis (this);
    // The save goes to the preset that was found, not to the name as typed: with "Deep" on disk
    // and "deep" typed, "Deep" is overwritten.
    askToReplace (PresetFiles::displayName (replaced.getFullPathName()),
                  [safeThis, replaced]
                  {
                      if (safeThis != nullptr)
                          safeThis->save (replaced);
                  });
}

void PresetBrowserPanel::save (const juce::File& file)
{
    // Success needs no further step here, since the lists and the preview are handled by
    // presetWriter's callbacks.
    if (!presetWriter.savePresetAs (file))
        showProblem ("\"" + PresetFiles::displayName (file.getFullPathName())
                     + "\" could not be saved: the disk may be full or the folder read-only. Nothing was changed.");
}

void PresetBrowserPanel::askWithAlert (const juce::String& presetName, std::function<void()> replace)
{
    // This call returns before the user has answered, so replace is moved into the callback that
    // will need it.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, replaceTitle,
                                        "A preset named \"" + presetName + "\" already exists. Replace it and its preview?",
                                        replaceButtonText, cancelButtonText, this,
                                        juce::ModalCallbackFunction::create (
                                            [replace = std::move (replace)] (int result)
                                            {
                                                // Cancel gives 0, so the preset is replaced only on
                                                // the user's agreement.
                                                if (result != 0)
                                                    replace();
                                            }));
}

// paint and resized both take the box from here, so the drawn box and the controls inside it stay
// together at any size.
juce::Rectangle<int> PresetBrowserPanel::getBoxBounds() const
{
    return OverlayBox::centredBox (getLocalBounds(), boxMaxWidth, boxMaxHeight);
}

void PresetBrowserPanel::paint (juce::Graphics& g)
{
    OverlayBox::paintBackdrop (g, getLocalBounds(), getBoxBounds(), true);
}

void PresetBrowserPanel::resized()
{
    // Each removal cuts a strip from what is left, so the order of these calls is the layout. In a
    // box of the full 560, the inset leaves 528 and the preset list gets 528 - 150 - 10 = 368.
    auto inner = getBoxBounds().reduced (inset);
    titleLabel.setBounds (inner.removeFromTop (headerHeight));
    inner.removeFromTop (gap);

    auto footer = inner.removeFromBottom (footerHeight);
    closeButton.setBounds (footer.removeFromRight (closeWidth));
    footer.removeFromRight (gap);
    saveAsButton.setBounds (footer.removeFromRight (saveAsWidth));
    footer.removeFromRight (gap);
    // The status text takes what the buttons leave of the footer, 262 in a box of full width.
    previewStatusLabel.setBounds (footer);
    inner.removeFromBottom (gap);

    auto column = inner.removeFromLeft (categoryColumnWidth);
    categoryLabel.setBounds (column.removeFromTop (categoryLabelHeight));
    column.removeFromTop (2);
    categoryList.setBounds (column);
    inner.removeFromLeft (columnGap);
    presetList.setBounds (inner);
}

void PresetBrowserPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (!juce::isPositiveAndBelow (row, presetFiles.size()))
        return;

    g.fillAll (selected ? Palette::panelRaised.brighter (selectedBrightening) : Palette::panel);

    const auto& preset = presetFiles[row];
    const bool previewed = row == previewedRow;
    // Looked up on disk at each paint, so a row shows the current state of its preview file
    // whenever it is redrawn.
    const bool available = previewFileFor (preset).existsAsFile();
    const auto markerColour =
        previewed ? Palette::accent : Palette::textDim.withAlpha (available ? juce::uint8 (0xff) : unavailableMarkerAlpha);
    // A row of 36 gives a side of 18 with 9 free above and below. The square is centred on x = 15:
    // it starts at 9 + (12 - 18) / 2 = 6 and ends at 24, clear of the name at 34.
    const float side = (float) juce::jmax (height - 18, 0);
    OverlayBox::paintPlayMarker (g, { 9.0f + (12.0f - side) / 2.0f, 9.0f, side, side }, previewed, markerColour);

    // The preset the kick was loaded from: an accent edge and its name in full white.
    const juce::String loadedPath = session.getPresetPath();
    // The path is tested first because juce::File expects an absolute one; an empty or relative
    // path marks no row.
    const auto loaded = juce::File::isAbsolutePath (loadedPath) && juce::File (loadedPath) == preset;

    if (loaded)
    {
        g.setColour (Palette::accent);
        g.fillRect (0, 0, loadedEdgeWidth, height);
    }

    // Being loaded takes precedence over being selected, so the loaded preset keeps its white name
    // while the row's background shows the selection.
    g.setColour (loaded ? Palette::text : selected ? Palette::textDim.brighter (selectedNameBrightening) : Palette::textDim);
    g.setFont (juce::Font (presetFontHeight, loaded ? juce::Font::bold : juce::Font::plain));
    // The width of the text leaves 10 free at the right edge, and a name too long for it is cut
    // with an ellipsis.
    g.drawText (preset.getFileNameWithoutExtension(), 34, 0, width - 44, height, juce::Justification::centredLeft, true);
}
