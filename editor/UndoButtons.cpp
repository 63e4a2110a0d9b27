/*
 * Turns mouse and key input into steps of a shared KickHistory. Mouse events only set editPending;
 * followEdits, run repeatedly, later records the edit or takes in other changes. Undo and redo
 * record first, then step, and each path ends by enabling the buttons to match the history.
 */
#include "UndoButtons.h"

#include "Palette.h"

namespace
{
constexpr int buttonGap = 4;

/** A half-turn arrow: curling left for undo, mirrored for redo. */
std::unique_ptr<juce::Drawable> arrowIcon (bool mirrored)
{
    juce::Path curl;
    curl.startNewSubPath (7.0f, 9.0f);
    curl.lineTo (15.0f, 9.0f);
    curl.cubicTo (23.0f, 9.0f, 23.0f, 21.0f, 15.0f, 21.0f);
    curl.lineTo (9.0f, 21.0f);

    juce::Path icon;
    // Turns the line into an outline, so that one fill colours both curve and arrowhead. It
    // replaces what icon holds, so the head is added afterwards.
    juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (icon, curl);
    juce::Path head;
    head.addTriangle (2.0f, 9.0f, 8.5f, 4.0f, 8.5f, 14.0f);
    icon.addPath (head);

    if (mirrored)
        icon.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 12.0f, 0.0f));

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (icon);
    drawable->setFill (Palette::text);
    return drawable;
}
} // namespace

UndoButtons::UndoButtons (KickHistory& kickHistory) : history (kickHistory)
{
    // What changed while no editor was open (a restored host state) is no step of its own.
    history.takeInChanges();

    // The button keeps its own copy of the drawable, so the temporary icon may go.
    undoButton.setImages (arrowIcon (false).get());
    undoButton.setTooltip ("Undo the last edit (Ctrl+Z)");
    undoButton.onClick = [this] { undo(); };

    redoButton.setImages (arrowIcon (true).get());
    redoButton.setTooltip ("Redo what was undone (Ctrl+Shift+Z or Ctrl+Y)");
    redoButton.onClick = [this] { redo(); };

    for (auto* button : { &undoButton, &redoButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    lastTakeInMs = juce::Time::getMillisecondCounterHiRes();
    updateButtons();
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

UndoButtons::~UndoButtons()
{
    // The desktop holds a plain pointer to this listener, which must not outlive it.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void UndoButtons::mouseUp (const juce::MouseEvent&)
{
    noteEdit();
}

void UndoButtons::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    noteEdit();
}

void UndoButtons::resized()
{
    auto area = getLocalBounds();
    // Integer halves: a width of 65 gives two buttons of 30 and a gap of 5.
    const auto width = (area.getWidth() - buttonGap) / 2;
    undoButton.setBounds (area.removeFromLeft (width));
    redoButton.setBounds (area.removeFromRight (width));
}

void UndoButtons::followEdits()
{
    // A drag goes on while a button is held: it becomes one step when it is let go.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    // A pending edit is recorded without waiting for takeInMs. Both branches restart that wait:
    // after a record at 1000 ms, the next take-in comes no earlier than 1400 ms.
    if (editPending)
        recordPendingEdit();
    else if (now - lastTakeInMs >= takeInMs)
        history.takeInChanges();
    else
        return;

    lastTakeInMs = now;
    updateButtons();
}

void UndoButtons::recordPendingEdit()
{
    editPending = false;
    history.record();
}

bool UndoButtons::undo()
{
    // An edit no follow has recorded yet must become a step first, or this undo would not step
    // back from it.
    recordPendingEdit();
    const auto done = history.undo();
    updateButtons();
    return done;
}

bool UndoButtons::redo()
{
    recordPendingEdit();
    const auto done = history.redo();
    updateButtons();
    return done;
}

bool UndoButtons::handleKey (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (!modifiers.isCommandDown() || modifiers.isAltDown())
        return false;

    // Lower-cased so that the letter matches whichever case the key code has.
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (code == 'z' && !modifiers.isShiftDown())
        undo();
    else if ((code == 'z' && modifiers.isShiftDown()) || (code == 'y' && !modifiers.isShiftDown()))
        redo();
    else
        return false;

    // The key counts as handled even when there was nothing to undo or redo.
    return true;
}

void UndoButtons::updateButtons()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());
}
