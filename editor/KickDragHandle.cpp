#include "KickDragHandle.h"

#include "../engine/KickParamInfo.h"
#include "../engine/KickRenderer.h"
#include "Palette.h"

namespace
{
constexpr int dragThresholdPixels = 4;
constexpr int gripDots = 3;
} // namespace

KickDragHandle::KickDragHandle (ThudcraftAudioProcessor& p, KickSession& kickSession) : processor (p), session (kickSession)
{
    setTooltip ("Drag the kick out: to a DAW track or a file manager, as a WAV of the note played last");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

juce::File KickDragHandle::bounceFile() const
{
    const auto library = session.linkedLibrary();
    const auto folder = library.isDirectory() ? library.getChildFile (bouncesFolderName)
                                              : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto preset = juce::File (session.getPresetPath()).getFileNameWithoutExtension();
    const auto note = getKickParamInfo (LayerParamId::rootNote).valueToText (processor.aheadRenderer.lastNotePlayed());
    const auto name =
        juce::File::createLegalFileName ((preset.isNotEmpty() ? preset : juce::String ("Thudcraft Kick")) + " " + note);
    return folder.getChildFile (name + ".wav");
}

juce::File KickDragHandle::renderForDrag()
{
    const auto file = bounceFile();

    if (!file.getParentDirectory().createDirectory().wasOk())
        return {};

    const auto rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : KickRenderer::fallbackRate;
    const auto clone = processor.cloneKick();
    clone->setPlayConfigDetails (0, 2, rate, KickRenderer::defaultBlockSamples);
    clone->prepareToPlay (rate, KickRenderer::defaultBlockSamples);

    return KickRenderer (*clone).renderNoteToFile (file, processor.aheadRenderer.lastNotePlayed()) ? file : juce::File();
}

void KickDragHandle::mouseDrag (const juce::MouseEvent& event)
{
    if (dragStarted || event.getDistanceFromDragStart() < dragThresholdPixels)
        return;

    dragStarted = true;

    if (const auto file = renderForDrag(); file.existsAsFile())
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}

void KickDragHandle::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}

void KickDragHandle::paint (juce::Graphics& g)
{
    // A grip of dots, brighter while the pointer is over it.
    g.setColour (isMouseOver() ? Palette::accent : Palette::textDim);
    const auto area = getLocalBounds().toFloat().reduced (3.0f);
    const auto step = area.getHeight() / (float) (gripDots * 2);

    for (int row = 0; row < gripDots * 2; ++row)
        for (int column = 0; column < 2; ++column)
            g.fillEllipse (area.getCentreX() - 4.0f + 6.0f * (float) column, area.getY() + step * ((float) row + 0.5f) - 1.25f,
                           2.5f, 2.5f);
}
