#include "../editor/ThudcraftAudioProcessorEditor.h"
#include "../state/ProcessorState.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new ThudcraftAudioProcessor (&ThudcraftAudioProcessorEditor::create, ProcessorState::codec());
    processor->setRenderingAhead (true);  // note-ons as cheap as any block: see AheadRenderer
    processor->setJudgingHostPace (true); // a host may bounce faster than real time without saying so
    return processor;
}
