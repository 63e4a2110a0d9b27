#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickSession.h"

/** The top bar's handle for dragging the kick out of the window: a drag from it renders the kick
    at the note played last (C3 before any) into a 24-bit WAV named after the preset and the note,
    "Tight Punch C3.wav", in the library's "Bounces" folder (the system's temporary folder when no
    library is linked), and hands that file to whatever it is dropped on: a DAW's track, a file
    manager. The kick is rendered from a clone, so the playing kick is never interrupted.

    The render runs as a background job of the session started when the mouse goes down; the
    drag begins with the first movement after the file is ready (the system's drag must start
    from a mouse event), the handle is lit while it renders, and a render that fails is told to
    the user, once, by the handle that is there when it ends. */
class KickDragHandle final : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    static constexpr const char* bouncesFolderName = "Bounces";

    KickDragHandle (ThudcraftAudioProcessor& processor, KickSession& session);
    ~KickDragHandle() override;

    /** Renders the kick into its file now, on the message thread, and returns it; an empty File
        when it could not be written. */
    [[nodiscard]] juce::File renderForDrag();

    /** The file a drag writes now: its folder and name. */
    [[nodiscard]] juce::File bounceFile() const;

    /** Whether a render started by the mouse is running. */
    [[nodiscard]] bool isRendering() const noexcept { return session.getJobs().isRunning (KickJobs::Kind::dragOut); }

    /** The file the last render wrote, once it succeeded; an empty File before or after a failure. */
    [[nodiscard]] juce::File renderedFile() const;

    /** Hands the rendered file to the system's drag and drop; replaceable for tests. */
    std::function<void (const juce::File&)> dragOut;

    /** Tells the user that a render failed; an asynchronous alert unless replaced. */
    std::function<void (const juce::String& message)> showProblem;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    static constexpr int renderPollMs = 30;

    void startRender();
    void timerCallback() override;
    void takeRender();

    ThudcraftAudioProcessor& processor;
    KickSession& session;
    juce::File rendered; // the file of the last render taken, when it succeeded
    bool dragStarted = false;
};
