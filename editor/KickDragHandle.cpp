/*
 * Renders the kick when the mouse goes down on the handle and passes the finished file to the
 * system's drag and drop once the pointer has moved far enough. mouseDown() starts a job in the
 * session, the timer polls it, and takeRender() moves its outcome into rendered or reports the
 * failure. As the job belongs to the session, it outlasts this component, and a handle built later
 * resumes the polling in its constructor.
 */
#include "KickDragHandle.h"

#include "../engine/KickParamInfo.h"
#include "../engine/KickRenderer.h"
#include "../library/KickClone.h"
#include "Palette.h"

namespace
{
constexpr int dragThresholdPixels = 4;
constexpr int gripDots = 3;
constexpr juce::uint8 renderingAlpha = 0x60;

/** Renders a prepared clone's note into the file, making its folder first. */
bool renderInto (ThudcraftAudioProcessor& clone, const juce::File& file, int note)
{
    return file.getParentDirectory().createDirectory().wasOk() && KickRenderer (clone).renderNoteToFile (file, note);
}
} // namespace

KickDragHandle::KickDragHandle (ThudcraftAudioProcessor& p, KickSession& kickSession) : processor (p), session (kickSession)
{
    setTooltip ("Drag the kick out: to a DAW track or a file manager, as a WAV of the note played last");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // The false lets the drop target copy the file but not move it, so the render stays in its
    // folder.
    dragOut = [this] (const juce::File& file)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this); };
    showProblem = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Drag the kick out", message); };

    if (session.getJobs().isHeld (KickJobs::Kind::dragOut))
        startTimer (renderPollMs); // a render from a window that has gone
}

KickDragHandle::~KickDragHandle() = default; // a running render goes on in the session

// For a preset file "Tight Punch.tcpreset" and a last note shown as C3 this gives "Tight Punch
// C3.wav"; without a preset path the name starts with "Thudcraft Kick". Characters a file name may
// not hold are dropped before the extension is added.
juce::File KickDragHandle::bounceFile() const
{
    const auto library = session.linkedLibrary();
    const auto folder = library.isDirectory() ? library.getChildFile (bouncesFolderName)
                                              : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto preset = juce::File (session.getPresetPath()).getFileNameWithoutExtension();
    const auto note = getKickParamInfo (LayerParamId::rootNote).valueToText (processor.getAheadRenderer().lastNotePlayed());
    const auto name =
        juce::File::createLegalFileName ((preset.isNotEmpty() ? preset : juce::String ("Thudcraft Kick")) + " " + note);
    return folder.getChildFile (name + ".wav");
}

// Blocks until the file is written, and touches neither the session's job nor rendered.
juce::File KickDragHandle::renderForDrag()
{
    const auto file = bounceFile();
    const auto clone = KickClone::makePrepared (processor);
    return renderInto (*clone, file, processor.getAheadRenderer().lastNotePlayed()) ? file : juce::File();
}

juce::File KickDragHandle::renderedFile() const
{
    const auto& jobs = session.getJobs();
    const auto* job = jobs.current (KickJobs::Kind::dragOut);

    // Without a job the last taken result counts, and while one runs there is no file. A job that
    // is done but not yet taken is read directly below, so a drag need not wait for the next timer
    // tick.
    if (job == nullptr || !job->isDone())
        return job == nullptr ? rendered : juce::File();

    return job->getResult().succeeded ? jobs.subjectOf (KickJobs::Kind::dragOut) : juce::File();
}

void KickDragHandle::startRender()
{
    // A render still running serves this drag too: it began a moment ago, from the same kick.
    if (isRendering())
        return;

    // Forgets the previous file first, so that a failed render cannot leave an older kick to be
    // dragged.
    rendered = juce::File();
    const auto target = bounceFile();
    // The job holds the processor, which outlives the session, and nothing of the window.
    session.getJobs().start (
        KickJobs::Kind::dragOut, target, {},
        [&kick = processor, file = target, note = processor.getAheadRenderer().lastNotePlayed()] (BackgroundJob& job)
        {
            // A null clone is treated as a cancelled job, so nothing is written.
            const auto clone = KickClone::makeForJob (job, kick);
            if (clone == nullptr)
                return BackgroundJob::Result::failure ("The drag was cancelled.");

            return renderInto (*clone, file, note)
                       ? BackgroundJob::Result::success (file.getFullPathName())
                       : BackgroundJob::Result::failure ("The kick could not be written to " + file.getFullPathName()
                                                         + ": the disk may be full or the folder read-only.");
        });
    startTimer (renderPollMs);
    repaint();
}

void KickDragHandle::timerCallback()
{
    if (isRendering())
        return;

    // Stopped before the result is taken, since the next mouseDown() starts the timer again. The
    // repaint afterwards removes the light that paint() shows while rendering.
    stopTimer();
    takeRender();
    repaint();
}

void KickDragHandle::takeRender()
{
    const auto finished = session.getJobs().takeFinished (KickJobs::Kind::dragOut);
    if (!finished)
        return;

    if (finished->result.succeeded)
        rendered = finished->subject;
    else if (showProblem)
        showProblem (finished->result.message);
}

void KickDragHandle::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
    startRender();
}

void KickDragHandle::mouseDrag (const juce::MouseEvent& event)
{
    // Allows one hand-over per press. If the file is not ready, dragStarted stays false and the
    // next movement tries again.
    if (dragStarted || event.getDistanceFromDragStart() < dragThresholdPixels)
        return;

    if (const auto file = renderedFile(); file.existsAsFile())
    {
        // Set before dragOut runs, so that a mouse movement arriving during that call cannot start
        // a second drag.
        dragStarted = true;
        if (dragOut)
            dragOut (file);
    }
}

void KickDragHandle::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}

void KickDragHandle::paint (juce::Graphics& g)
{
    // Lit while the kick renders.
    if (isRendering())
        g.fillAll (Palette::accent.withAlpha (renderingAlpha));

    // A grip of dots, brighter while the pointer is over it.
    g.setColour (isMouseOver() ? Palette::accent : Palette::textDim);
    const auto area = getLocalBounds().toFloat().reduced (3.0f);
    // Six rows of two dots share the height: a handle 30 high leaves 24 after the margins, so the
    // rows lie 4 apart, with the first centred 2 below the top of the area.
    const auto step = area.getHeight() / (float) (gripDots * 2);

    for (int row = 0; row < gripDots * 2; ++row)
        for (int column = 0; column < 2; ++column)
            g.fillEllipse (area.getCentreX() - 4.0f + 6.0f * (float) column, area.getY() + step * ((float) row + 0.5f) - 1.25f,
                           2.5f, 2.5f);
}
