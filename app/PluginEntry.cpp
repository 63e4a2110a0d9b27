#include "../editor/ThudcraftAudioProcessorEditor.h"
#include "../state/ProcessorState.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<ThudcraftAudioProcessor> (&ThudcraftAudioProcessorEditor::create, ProcessorState::codec());
    processor->setRenderingAhead (true); // played live: a note-on must cost no more than any block
    return processor.release();
}
