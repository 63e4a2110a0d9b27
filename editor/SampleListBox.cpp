/*
 * Takes plain Space for itself, lets the base list handle a plain navigation key before reporting
 * the selected row, and passes other keys through untouched.
 */
#include "SampleListBox.h"

bool SampleListBox::keyPressed (const juce::KeyPress& key)
{
    if (isPlain (key) && key.isKeyCode (juce::KeyPress::spaceKey))
    {
        if (onSpace != nullptr)
            onSpace (getSelectedRow());

        // Space counts as handled even with no callback set, so the base list does not see it.
        return true;
    }

    if (isPlain (key) && isNavigationKey (key))
    {
        if (!juce::ListBox::keyPressed (key))
            return false;

        // Rows are not compared, so a key that leaves the selection in place reports it again.
        if (onNavigate != nullptr)
            onNavigate (getSelectedRow());

        return true;
    }

    return juce::ListBox::keyPressed (key);
}

bool SampleListBox::isPlain (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}

bool SampleListBox::isNavigationKey (const juce::KeyPress& key)
{
    for (const auto code : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                             juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey })
        if (key.isKeyCode (code))
            return true;

    return false;
}
