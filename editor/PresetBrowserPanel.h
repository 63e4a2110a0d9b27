#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"
#include "../state/PresetFiles.h"

/** The overlay in which the user browses the library's presets by category, auditions a preset
    through its rendered preview, loads one (double-click or Return) or saves the current kick as
    a new preset. Categories are "Basic" (the presets folder) and its direct sub-folders, except
    those whose name begins with "." (the previews live in one). A saved preset's preview renders
    as a background job of the session, one save after the other, from a clone of the kick; the
    footer says which preview is being rendered. A preview still rendering when the panel goes
    is finished, and followed by the next panel. */
class PresetBrowserPanel final : public juce::Component, public juce::ListBoxModel, private juce::Timer
{
public:
    static constexpr int basicId = 1;
    static constexpr int presetRowHeight = 36;
    static constexpr int previewPollMs = 125;

    PresetBrowserPanel (ThudcraftAudioProcessor& processor, KickSession& session);
    ~PresetBrowserPanel() override;

    /** Rebuilds the categories and the list, shows the panel in front with the preset list
        focused, and starts following the preview. */
    void open();

    /** Makes a category row current and lists its presets; rows beyond the categories are ignored. */
    void pickCategory (int row);

    /** Opens the save dialog in the current category's folder. */
    void saveAs();

    /** Saves the current kick as a preset file (the preset extension added when missing), then
        renders its preview in the background and rebuilds the lists. When that would replace an
        existing preset (whatever the letter case typed), asks first and saves over that preset
        only when the user agrees. */
    void saveTo (const juce::File& file);

    /** Asks whether to replace the named preset, calling replace when the user agrees; an
        asynchronous alert unless replaced (tests answer for the user). */
    std::function<void (const juce::String& presetName, std::function<void()> replace)> askToReplace;

    /** Tells the user that a save failed; an asynchronous alert unless replaced. */
    std::function<void (const juce::String& message)> showProblem;

    /** Loads the preset the editor is given; the editor hides the panel. */
    std::function<void (const juce::File&)> onLoadPreset;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override { return presetFiles.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { clickPreset (row); }
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { loadRow (row); }
    void returnKeyPressed (int lastRowSelected) override { loadRow (lastRowSelected); }

    /** A click on a preset row: selects it and starts or stops its preview. */
    void clickPreset (int row);

    /** Whether a saved preset's preview is waiting or rendering. */
    [[nodiscard]] bool isRenderingPreview() const noexcept
    {
        return session.getJobs().isHeld (KickJobs::Kind::presetPreview) || !previewsToRender.isEmpty();
    }

    [[nodiscard]] const juce::StringArray& getCategoryNames() const noexcept { return categoryNames; }
    [[nodiscard]] int getCurrentCategoryId() const noexcept { return currentCategoryId; }
    [[nodiscard]] const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    [[nodiscard]] int getPreviewedRow() const noexcept { return previewedRow; }
    [[nodiscard]] juce::ListBox& getPresetList() noexcept { return presetList; }
    [[nodiscard]] juce::ListBox& getCategoryList() noexcept { return categoryList; }

    /** The panel's box inside its bounds. */
    [[nodiscard]] juce::Rectangle<int> getBoxBounds() const;

private:
    class CategoryListBoxModel;

    void timerCallback() override;
    void renderPreviewLater (const juce::File& preset);
    void startNextPreview();
    void followPreviewJob();
    void rebuildCategories();
    void fillPresetList();
    void loadRow (int row);
    void focusPresetList();
    void stopPreviewMarker();
    void repaintRow (int row);
    void askWithAlert (const juce::String& presetName, std::function<void()> replace);
    void save (const juce::File& file);
    [[nodiscard]] juce::File currentCategoryFolder() const;
    [[nodiscard]] juce::File previewFileFor (const juce::File& preset) const;
    [[nodiscard]] juce::File libraryFolder() const;

    ThudcraftAudioProcessor& processor;
    KickSession& session;
    PresetFiles presetWriter{ processor, session.statePart() };

    juce::Label titleLabel{ {}, "Preset Browser" };
    juce::Label categoryLabel{ {}, "Category:" };
    std::unique_ptr<CategoryListBoxModel> categoryModel;
    juce::ListBox categoryList{ "presetBrowserCategoryList" };
    juce::ListBox presetList{ "presetBrowserList" };
    juce::TextButton saveAsButton{ "Save As..." };
    juce::TextButton closeButton{ "Close" };
    juce::Label previewStatusLabel;

    juce::Array<juce::File> presetFiles;
    juce::File presetsFolder;
    juce::Array<juce::File> categoryFolders;
    juce::StringArray categoryNames;
    juce::Array<int> categoryIds;
    int currentCategoryId = basicId;
    int previewedRow = -1;
    std::unique_ptr<juce::FileChooser> saveChooser;
    juce::Array<juce::File> previewsToRender; // saved presets whose preview waits for the job

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserPanel)
};
