#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../state/KickHistory.h"

/** The top bar's undo and redo buttons over the kick's history (KickHistory, the session's).

    It listens to the mouse everywhere in the program's windows, the pop-up menus and browsers
    of the editor included: a mouse button let go or a wheel turned ends an edit, and at the next
    follow with no mouse button held, what changed the kick since is recorded as one step, so a
    whole knob or handle drag is one step. Any other change of the kick (host automation, MIDI
    controllers, a restored host state) is taken in without a step every takeInMs. Ctrl+Z
    undoes, Ctrl+Shift+Z and Ctrl+Y redo. */
class UndoButtons final : public juce::Component
{
public:
    static constexpr double takeInMs = 400.0;

    /** Buttons over a history, which takes in the kick as it is when they open. */
    explicit UndoButtons (KickHistory& history);
    ~UndoButtons() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** Something was touched: what changed the kick since is one edit. */
    void noteEdit() noexcept { editPending = true; }

    /** What the editor's timer runs: records a finished edit or takes in other changes. */
    void followEdits();

    /** Records a pending edit, then steps back or forward; false when there is nothing to do. */
    bool undo();
    bool redo();

    /** Undoes or redoes for the keys that say so; false for any other key. */
    bool handleKey (const juce::KeyPress& key);

    void resized() override;

    [[nodiscard]] KickHistory& getHistory() noexcept { return history; }

    juce::DrawableButton undoButton{ "Undo", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton redoButton{ "Redo", juce::DrawableButton::ImageOnButtonBackground };

private:
    void recordPendingEdit();
    void updateButtons();

    KickHistory& history;
    bool editPending = false;
    double lastTakeInMs = 0.0;
};
