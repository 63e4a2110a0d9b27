#include <gtest/gtest.h>

#include <cstdlib>

#include <juce_events/juce_events.h>

namespace
{
/** JUCE is initialised once for the whole run, as the application would, with HOME pointed at
    a fresh temporary folder so that nothing a test does reads or writes the real user's
    settings or library. */
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("thudcraft-home-" + juce::Uuid().toString());
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce = nullptr;
        home.deleteRecursively();
    }

private:
    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
