#include "../editor/ThudcraftAudioProcessorEditor.h"
#include "../state/ProcessorState.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ThudcraftAudioProcessor (&ThudcraftAudioProcessorEditor::create, ProcessorState::codec());
}
