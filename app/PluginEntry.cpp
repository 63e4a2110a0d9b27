#include "../editor/ThudcraftAudioProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ThudcraftAudioProcessor (&ThudcraftAudioProcessorEditor::create);
}
