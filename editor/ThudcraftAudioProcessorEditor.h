#pragma once

#include <memory>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "SplashOverlay.h"
#include "ThudcraftEditorContent.h"
#include "ThudcraftLookAndFeel.h"

/** The plug-in window: the content, laid out at its design size and scaled as a whole, and on
    the very first opening the splash above it.

    The window is resizable by the host, the standalone window and a corner resizer, with the
    design's aspect ratio fixed (it follows the master row: the width stays, the height changes)
    and the scale between WindowScale::minScale and maxScale. A resize changes the scale the
    content is drawn at and, once the resizing pauses, stores it in "ui_scale.txt". The window
    opens at the stored scale, reduced when needed so that it fits the display it opens on
    (WindowScale::firstScale); that reduction is not stored. */
class ThudcraftAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int designWidth = ThudcraftEditorContent::designWidth;
    static constexpr int designHeight = ThudcraftEditorContent::designHeight;

    /** How long a resize must pause before its scale is stored (a drag resizes many times). */
    static constexpr int storeDelayMs = 400;

    /** The editor of a processor and its session (its preset, locks, library and undo). */
    ThudcraftAudioProcessorEditor (ThudcraftAudioProcessor& processor, KickSession& session);
    ~ThudcraftAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Draws the content at the scale and sizes the window to the scaled design size of the
        current layout; the constrainer follows the layout's aspect ratio. Stores nothing. */
    void applyScale (float scale);

    /** Stores the scale of a resize at once if it waits for the pause. */
    void storePendingScale();

    [[nodiscard]] ThudcraftEditorContent& getContent() noexcept { return *content; }
    [[nodiscard]] SplashOverlay* getSplash() noexcept { return splash.get(); }
    [[nodiscard]] float getUiScale() const noexcept { return uiScale; }

    /** Makes the editor for a processor and its session; handed to the session by the plug-in
        entry point (KickSession::createProcessor). */
    static juce::AudioProcessorEditor* create (ThudcraftAudioProcessor& processor, KickSession& session);

    /** An editor factory for a processor whose session is this one, which must outlive it. */
    [[nodiscard]] static ThudcraftAudioProcessor::EditorFactory factoryFor (KickSession& session);

    /** While one lives, editors fit their first size to this usable area instead of the
        display's; no area stands for no display at all. For tests, on the message thread. */
    class ScopedUsableArea
    {
    public:
        explicit ScopedUsableArea (std::optional<juce::Rectangle<int>> area);
        ~ScopedUsableArea();

    private:
        std::optional<std::optional<juce::Rectangle<int>>> previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedUsableArea)
    };

private:
    /** Keeps the aspect ratio. When one edge moves, that edge leads; when a corner moves or a
        size is asked for as a whole (a window manager, a host), the window fits inside the size
        asked for rather than growing past it, which could take it off the screen. */
    class FittingConstrainer final : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override;
    };

    void timerCallback() override;
    void updateConstrainer();
    [[nodiscard]] int scaledWidth (float scale) const noexcept;
    [[nodiscard]] int scaledHeight (float scale) const noexcept;
    [[nodiscard]] float scaleThatFits (float scale);

    /** The usable area of the display holding screenArea, or of the primary display. */
    [[nodiscard]] static std::optional<juce::Rectangle<int>> usableArea (std::optional<juce::Rectangle<int>> screenArea);

    ThudcraftLookAndFeel lookAndFeel;
    FittingConstrainer constrainer;
    std::unique_ptr<ThudcraftEditorContent> content;
    std::unique_ptr<SplashOverlay> splash;
    float uiScale = 1.0f;
    float chosenScale = 1.0f; // the user's (or first) scale, which a taller layout may come below
    float lowestScale = 0.5f;
    bool sizingItself = false;
    bool fittedToItsDisplay = false;
    juce::TooltipWindow tooltips{ this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThudcraftAudioProcessorEditor)
};
