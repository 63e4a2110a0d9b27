#include "../editor/ThudcraftAudioProcessorEditor.h"
#include "../library/KickSession.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // One session per instance, the standalone's included: it reads the settings file now.
    auto processor = KickSession::createProcessor (&ThudcraftAudioProcessorEditor::create);
    processor->setRenderingAhead (true);  // note-ons as cheap as any block: see AheadRenderer
    processor->prepareOnFirstNeed();      // engines and effects only as the kick uses them
    processor->setJudgingHostPace (true); // a host may bounce faster than real time without saying so
    return processor.release();
}
