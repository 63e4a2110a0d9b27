/*
 * Joins a session to its processor, so that the state block and the editor can reach the session's
 * preset path, locks and library. codecFor borrows a session that someone else owns, while
 * createProcessor builds a processor whose callbacks own the session. Both codecs pass the
 * session's part to ProcessorState together with the processor.
 */
#include "KickSession.h"

#include "../files/SettingsFiles.h"
#include "../state/PresetFiles.h"

KickSession::KickSession (ThudcraftAudioProcessor& processor, const juce::String& libraryPath) : history (processor, part)
{
    // The path must be set before the history takes in the state, or the history would start from
    // a part without its library.
    part.libraryPath = libraryPath;
    history.takeInChanges(); // the library shapes the stored sample paths
}

std::unique_ptr<KickSession> KickSession::fromSettings (ThudcraftAudioProcessor& processor)
{
    return std::make_unique<KickSession> (processor, SettingsFiles::readLibraryPath());
}

juce::String KickSession::getPresetName() const
{
    return part.presetPath.isEmpty() ? juce::String (PresetFiles::noPresetName) : PresetFiles::displayName (part.presetPath);
}

ThudcraftAudioProcessor::StateBlockCodec KickSession::codecFor (KickSession& session)
{
    return { [&session] (ThudcraftAudioProcessor& processor, juce::MemoryBlock& block)
             { ProcessorState::write (processor, session.part, block); },
             [&session] (ThudcraftAudioProcessor& processor, const void* data, int sizeInBytes)
             { ProcessorState::read (processor, session.part, data, sizeInBytes); } };
}

std::unique_ptr<ThudcraftAudioProcessor> KickSession::createProcessor (EditorMaker makeEditor)
{
    // The processor keeps the session alive through its codec and editor factory; the session is
    // made once the processor it works with exists, and goes with the processor.
    auto session = std::make_shared<std::unique_ptr<KickSession>>();
    // The outer shared pointer is copied while the inner one is still empty. The callbacks look
    // through it only when called, so they all see the session assigned further down.
    auto editorFactory = [session, makeEditor = std::move (makeEditor)] (ThudcraftAudioProcessor& processor)
    { return makeEditor != nullptr ? makeEditor (processor, **session) : nullptr; };
    ThudcraftAudioProcessor::StateBlockCodec codec{ [session] (ThudcraftAudioProcessor& processor, juce::MemoryBlock& block)
                                                    { ProcessorState::write (processor, (*session)->part, block); },
                                                    [session] (ThudcraftAudioProcessor& processor, const void* data,
                                                               int sizeInBytes)
                                                    { ProcessorState::read (processor, (*session)->part, data, sizeInBytes); } };

    // Until the assignment after this line the session is null, so neither the editor factory nor
    // the codec may be called during construction.
    auto processor = std::make_unique<ThudcraftAudioProcessor> (std::move (editorFactory), std::move (codec));
    *session = fromSettings (*processor);
    return processor;
}
