#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** The sample browser's list: a list box whose keyboard also auditions. Space toggles the
    preview of the selected row; the navigation keys move the selection as usual and then report
    the row they landed on, so that it can be heard at once. */
class SampleListBox : public juce::ListBox
{
public:
    using juce::ListBox::ListBox;

    /** Run with the selected row (-1 for none) when Space is pressed without Shift, Ctrl or Alt. */
    std::function<void (int row)> onSpace;

    /** Run with the newly selected row after Up, Down, Page Up, Page Down, Home or End, pressed
        without Shift, Ctrl or Alt, was handled by the list. */
    std::function<void (int row)> onNavigate;

    bool keyPressed (const juce::KeyPress& key) override;

private:
    [[nodiscard]] static bool isPlain (const juce::KeyPress& key);
    [[nodiscard]] static bool isNavigationKey (const juce::KeyPress& key);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleListBox)
};
