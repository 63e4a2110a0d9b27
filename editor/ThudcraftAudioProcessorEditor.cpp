#include "ThudcraftAudioProcessorEditor.h"

#include <cmath>

#include "../files/SettingsFiles.h"
#include "Palette.h"
#include "SettingsPanel.h"
#include "WindowScale.h"

namespace
{
/** A size this many pixels or fewer off the scale's own size is the scale's (a constrainer may
    round the other way); anything further is a resize. */
constexpr int roundingSlack = 1;

/** The usable area a ScopedUsableArea puts in place of the displays' (message thread only). */
std::optional<std::optional<juce::Rectangle<int>>> usableAreaOverride;
} // namespace

ThudcraftAudioProcessorEditor::ThudcraftAudioProcessorEditor (ThudcraftAudioProcessor& owner, KickSession& session) :
    juce::AudioProcessorEditor (owner)
{
    setLookAndFeel (&lookAndFeel);

    content = std::make_unique<ThudcraftEditorContent> (owner, session);
    content->onScaleChanged = [this] (float scale)
    {
        // The settings panel has stored the choice; a resize waiting to be stored is older.
        stopTimer();
        chosenScale = scale;
        applyScale (scale);
    };
    content->onLayoutChanged = [this] { applyScale (scaleThatFits (chosenScale)); };
    content->getSettingsPanel().getWindowScale = [this] { return uiScale; };
    addAndMakeVisible (*content);

    if (!SettingsFiles::isSplashShown())
    {
        splash = std::make_unique<SplashOverlay>();
        addAndMakeVisible (*splash);
        SettingsFiles::markSplashShown();
    }

    // Nothing is on screen yet: the first size fits the primary display (parentHierarchyChanged
    // checks the display the window opens on).
    const auto remembered = SettingsFiles::readUiScale();
    const auto area = usableArea (std::nullopt);
    const auto first = area.has_value() ? WindowScale::firstScale (remembered, designWidth, designHeight, *area)
                                        : WindowScale::limit (remembered);
    lowestScale = juce::jmin (WindowScale::minScale, first);
    chosenScale = first;

    setConstrainer (&constrainer);
    setResizable (true, true);
    applyScale (first);
}

ThudcraftAudioProcessorEditor::~ThudcraftAudioProcessorEditor()
{
    storePendingScale();
    setLookAndFeel (nullptr);
    splash = nullptr;
    content = nullptr;
}

int ThudcraftAudioProcessorEditor::scaledWidth (float scale) const noexcept
{
    return juce::roundToInt ((float) designWidth * scale);
}

int ThudcraftAudioProcessorEditor::scaledHeight (float scale) const noexcept
{
    return juce::roundToInt ((float) content->designHeightNow() * scale);
}

void ThudcraftAudioProcessorEditor::updateConstrainer()
{
    const auto height = content->designHeightNow();
    constrainer.setFixedAspectRatio ((double) designWidth / (double) height);
    constrainer.setSizeLimits (scaledWidth (lowestScale), scaledHeight (lowestScale), scaledWidth (WindowScale::maxScale),
                               scaledHeight (WindowScale::maxScale));
}

void ThudcraftAudioProcessorEditor::applyScale (float scale)
{
    uiScale = scale;
    updateConstrainer();

    const juce::ScopedValueSetter<bool> ownSize (sizingItself, true);
    setSize (scaledWidth (uiScale), scaledHeight (uiScale));
    resized(); // also when the size stays, so that the content takes the scale
}

void ThudcraftAudioProcessorEditor::resized()
{
    const auto designHeightNow = content->designHeightNow();

    if (!sizingItself
        && (std::abs (getWidth() - scaledWidth (uiScale)) > roundingSlack
            || std::abs (getHeight() - scaledHeight (uiScale)) > roundingSlack))
    {
        // Resized by the host, the window or the corner: the content fills the new size, and
        // the scale is stored once the resizing pauses. The width gives the scale when the
        // size keeps the ratio (the height is rounded from it); a host that ignores the ratio
        // gets the content whole, fitted to the shorter side.
        const auto widthScale = (float) getWidth() / (float) designWidth;
        uiScale = std::abs (getHeight() - scaledHeight (widthScale)) <= roundingSlack
                      ? widthScale
                      : juce::jmin (widthScale, (float) getHeight() / (float) designHeightNow);
        chosenScale = uiScale;
        startTimer (storeDelayMs);

        auto& panel = content->getSettingsPanel();
        if (panel.isVisible())
            panel.showWindowScale (uiScale);
    }

    content->setTransform (juce::AffineTransform::scale (uiScale));
    content->setBounds (0, 0, designWidth, designHeightNow);

    if (splash != nullptr)
        splash->setBounds (getLocalBounds());
}

void ThudcraftAudioProcessorEditor::parentHierarchyChanged()
{
    // Once on screen, the window is fitted again to the display it is on, which may be smaller
    // than the primary one; only ever made smaller, and only the first time.
    if (fittedToItsDisplay || getPeer() == nullptr)
        return;

    fittedToItsDisplay = true;

    if (const auto area = usableArea (getScreenBounds()))
    {
        const auto fitted = WindowScale::firstScale (uiScale, designWidth, content->designHeightNow(), *area);
        if (scaledHeight (fitted) < getHeight())
        {
            lowestScale = juce::jmin (lowestScale, fitted);
            applyScale (fitted);
        }
    }
}

float ThudcraftAudioProcessorEditor::scaleThatFits (float scale)
{
    // Showing the master row makes the window taller at the same width: on a display too small
    // for that, the scale comes down for as long as the row is shown; the chosen scale stays.
    const auto area = usableArea (getPeer() != nullptr ? std::optional (getScreenBounds()) : std::nullopt);

    if (!area.has_value())
        return scale;

    const auto fitted = WindowScale::firstScale (scale, designWidth, content->designHeightNow(), *area);
    lowestScale = juce::jmin (lowestScale, fitted);
    return fitted;
}

void ThudcraftAudioProcessorEditor::FittingConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                     const juce::Rectangle<int>& previous,
                                                                     const juce::Rectangle<int>& limits, bool stretchingTop,
                                                                     bool stretchingLeft, bool stretchingBottom,
                                                                     bool stretchingRight)
{
    const auto ratio = getFixedAspectRatio();
    const auto horizontal = stretchingLeft || stretchingRight;
    const auto vertical = stretchingTop || stretchingBottom;

    if (ratio > 0.0 && horizontal == vertical && !bounds.isEmpty())
    {
        // Shrink the longer side to the ratio first, keeping the edges that do not move.
        const auto width = juce::roundToInt (bounds.getHeight() * ratio);

        if (width < bounds.getWidth())
        {
            if (stretchingLeft)
                bounds.setLeft (bounds.getRight() - width);
            else
                bounds.setWidth (width);
        }
        else
        {
            const auto height = juce::roundToInt (bounds.getWidth() / ratio);

            if (stretchingTop)
                bounds.setTop (bounds.getBottom() - height);
            else
                bounds.setHeight (height);
        }
    }

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom,
                                                   stretchingRight);
}

void ThudcraftAudioProcessorEditor::timerCallback()
{
    storePendingScale();
}

void ThudcraftAudioProcessorEditor::storePendingScale()
{
    if (!isTimerRunning())
        return;

    stopTimer();
    SettingsFiles::writeUiScale (juce::jlimit (WindowScale::minScale, WindowScale::maxScale, uiScale));
}

void ThudcraftAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

std::optional<juce::Rectangle<int>> ThudcraftAudioProcessorEditor::usableArea (std::optional<juce::Rectangle<int>> screenArea)
{
    if (usableAreaOverride.has_value())
        return *usableAreaOverride;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = screenArea.has_value() ? displays.getDisplayForRect (*screenArea) : nullptr;

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr || display->userArea.isEmpty())
        return std::nullopt;

    return display->userArea;
}

ThudcraftAudioProcessorEditor::ScopedUsableArea::ScopedUsableArea (std::optional<juce::Rectangle<int>> area) :
    previous (usableAreaOverride)
{
    usableAreaOverride.emplace (area);
}

ThudcraftAudioProcessorEditor::ScopedUsableArea::~ScopedUsableArea()
{
    usableAreaOverride = previous;
}

juce::AudioProcessorEditor* ThudcraftAudioProcessorEditor::create (ThudcraftAudioProcessor& owner, KickSession& session)
{
    return new ThudcraftAudioProcessorEditor (owner, session);
}

ThudcraftAudioProcessor::EditorFactory ThudcraftAudioProcessorEditor::factoryFor (KickSession& session)
{
    return [&session] (ThudcraftAudioProcessor& owner) { return create (owner, session); };
}
