#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"
#include "../files/SampleCategories.h"
#include "SampleListBox.h"
#include "SamplePeakCache.h"

/** The overlay in which the user picks a sample for one layer: the layer's categories on the
    left, the samples of the chosen one on the right, each with a play marker, its name, a small
    waveform and a favourite star. Samples are auditioned through the processor's preview.

    Loading a sample, choosing a file elsewhere or clearing the layer hides the panel and hands
    the choice to the owner through a callback. The panel covers its parent and draws its box
    centred in it; while it shows, a timer puts out the play marker once the preview has ended.
*/
class SampleBrowserPanel final : public juce::Component, public juce::ListBoxModel, private juce::Timer
{
public:
    static constexpr int previewPollMs = 125;
    static constexpr int numPeaks = SamplePeakCache::numPeaks;
    static constexpr int categoryRowHeight = 26;
    static constexpr int sampleRowHeight = 40;
    /** Clicks up to this x (inclusive) in a sample row hit the play marker. */
    static constexpr int playMarkerZoneRight = 27;
    /** The rightmost pixels of a sample row that belong to the star. */
    static constexpr int starZoneWidth = 26;

    SampleBrowserPanel (ThudcraftAudioProcessor& processor, KickSession& session);
    ~SampleBrowserPanel() override;

    /** Shows the panel for a layer: reads the favourites, recent entries and user folder, builds
        the categories, lists "Basic", and gives the sample list the keyboard focus. */
    void openForLayer (int layerIndex, const juce::String& layerName);

    /** Makes a category row the current category and lists its samples; rows beyond the
        categories are ignored. What a click or Return on a category row does. */
    void pickCategory (int row);

    /** Takes a folder as the shown layer's user folder: stores it, rebuilds the categories and
        picks "(USER)". A path that is not an existing directory is ignored. What the
        "+ User-Library" chooser does with its result. */
    void linkUserFolder (const juce::File& folder);

    /** Set by the owner. Each is called after the panel has hidden itself. */
    std::function<void (int layerIndex, const juce::File& file)> onLoad;
    std::function<void (int layerIndex)> onChooseOther;
    std::function<void (int layerIndex)> onClear;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void returnKeyPressed (int lastRowSelected) override;

    /** The layer shown, -1 until the panel is first opened. */
    [[nodiscard]] int getLayerIndex() const noexcept { return layerIndex; }
    [[nodiscard]] const juce::StringArray& getCategoryNames() const noexcept { return categories.getNames(); }
    [[nodiscard]] const juce::Array<int>& getCategoryIds() const noexcept { return categories.getIds(); }
    [[nodiscard]] int getCurrentCategoryId() const noexcept { return currentCategoryId; }
    /** The absolute paths of the samples listed, one per row. */
    [[nodiscard]] const juce::StringArray& getSamplePaths() const noexcept { return samplePaths; }
    /** The row whose preview plays, -1 for none. */
    [[nodiscard]] int getPreviewedRow() const noexcept { return previewedRow; }
    /** The favourites as the panel holds them since it opened. */
    [[nodiscard]] const juce::StringArray& getFavorites() const noexcept { return favorites; }
    /** The box the panel draws, centred in its bounds. */
    [[nodiscard]] juce::Rectangle<int> getBoxBounds() const;

    /** The waveform of a sample: 40 peak levels, or none when the file cannot be read or holds no
        samples. Read once per path and kept for the panel's lifetime. */
    const std::vector<float>& getPeaks (const juce::String& path) { return peakCache.getPeaks (path); }

private:
    /** The category list's model: paints the categories and picks them. */
    class CategoryListBoxModel final : public juce::ListBoxModel
    {
    public:
        explicit CategoryListBoxModel (SampleBrowserPanel& panel) : owner (&panel) {}

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
        void returnKeyPressed (int lastRowSelected) override;

    private:
        SampleBrowserPanel* owner;
    };

    void timerCallback() override;

    void setUpHeader();
    void setUpLists();
    void setUpButtons();

    void rebuildCategories();
    void fillSampleList();
    [[nodiscard]] juce::StringArray listCategory (int id) const;
    void updateUserFolderButton();
    void chooseUserFolder();

    void previewRow (int row);
    void togglePreview (int row);
    void toggleFavorite (int row);
    void loadRow (int row);
    void stopAndHide();
    void chooseOtherFile();
    void clearLayer();

    [[nodiscard]] bool isSampleRow (int row) const noexcept { return juce::isPositiveAndBelow (row, samplePaths.size()); }
    [[nodiscard]] juce::Colour layerColour() const;

    void paintSampleRow (juce::Graphics& g, int row, int width, int height, bool rowIsSelected);
    void paintCategoryRow (juce::Graphics& g, int row, int width, int height, bool rowIsSelected) const;

    ThudcraftAudioProcessor& processor;
    KickSession& session;
    int layerIndex = -1;

    juce::Label titleLabel;
    juce::ToggleButton playSampleToggle{ "Play Sample" };
    juce::Label genreLabel{ {}, "Folder:" };
    CategoryListBoxModel categoryModel{ *this };
    juce::ListBox categoryList{ "sampleBrowserCategoryList", &categoryModel };
    SampleListBox sampleList{ "sampleBrowserList", this };
    juce::TextButton chooseOtherButton{ "Choose other file..." };
    juce::TextButton userLibraryButton{ "+ User-Library" };
    juce::TextButton clearLayerButton{ "No Sample (Clear Layer)" };
    juce::TextButton closeButton{ "Close" };

    juce::File userFolder;
    std::unique_ptr<juce::FileChooser> userFolderChooser;
    juce::File layerFolder;

    SampleCategories categories;
    int currentCategoryId = SampleCategories::basicId;

    juce::StringArray samplePaths;
    int previewedRow = -1;

    juce::StringArray favorites, recent;

    SamplePeakCache peakCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBrowserPanel)
};
