#include <gtest/gtest.h>

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

/** The built VST3 plug-in, loaded through JUCE's hosting classes: a state call makes no call back
    into the host from inside it. A host that holds a lock over the call and takes it again in
    restartComponent (Ardour 7 loading a preset) would otherwise wait for itself for good.
    JUCE's host turns each restartComponent into a change its listeners hear: at once when the
    plug-in calls on the host's message thread, from its message loop when the plug-in calls from
    another thread. The test is part of thudcraft_host_tests (its main and JUCE set-up). */
namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (juce::VST3PluginFormat& format, double rate, int blockSize)
{
    // The binary lies in Thudcraft.vst3/Contents/x86_64-linux.
    const auto bundle = juce::File (THUDCRAFT_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, blockSize, error);
}

/** Counts the restarts the host heard (JUCE's host announces each with parameter info changed),
    and those heard while a state call was still running. */
struct RestartListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.parameterInfoChanged)
            return;

        ++restarts;

        if (insideStateCall)
            ++restartsInsideStateCall;
    }

    bool insideStateCall = false;
    std::atomic<int> restarts{ 0 };
    int restartsInsideStateCall = 0;
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}
} // namespace

TEST (Vst3StateCall, TellsTheHostOfTheNewValuesOnlyOnceTheCallHasReturned)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int waitForRestartMs = 2000; // the restart comes within milliseconds; this is slack
    juce::VST3PluginFormat format;

    auto source = loadVst3 (format, rate, blockSize);
    auto target = loadVst3 (format, rate, blockSize);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);
    source->prepareToPlay (rate, blockSize);
    target->prepareToPlay (rate, blockSize);

    auto* sourcePitch = parameterNamed (*source, "Master Pitch");
    auto* targetPitch = parameterNamed (*target, "Master Pitch");
    ASSERT_NE (sourcePitch, nullptr);
    ASSERT_NE (targetPitch, nullptr);
    const auto pitch = 0.75f;
    ASSERT_GT (std::abs (targetPitch->getValue() - pitch), 0.1f) << "the state must change the value";
    sourcePitch->setValueNotifyingHost (pitch);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    RestartListener listener;
    target->addListener (&listener);
    listener.insideStateCall = true;
    target->setStateInformation (state.getData(), (int) state.getSize());
    listener.insideStateCall = false;

    for (auto waited = 0; waited < waitForRestartMs && listener.restarts == 0; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    target->removeListener (&listener);
    EXPECT_EQ (listener.restartsInsideStateCall, 0) << "the plug-in called restartComponent from inside the state call";
    EXPECT_GE (listener.restarts.load(), 1) << "the host must still hear that the values changed";
    EXPECT_NEAR (targetPitch->getValue(), pitch, 1.0e-4f);

    target->releaseResources();
    source->releaseResources();
}
