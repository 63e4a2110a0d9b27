#include <gtest/gtest.h>

#include "bodies/FuzzKick.h"
#include "bodies/FuzzTargets.h"

namespace
{
const juce::File fuzzFolder (THUDCRAFT_FUZZ_FOLDER);

/** The cases saved for a target in corpus/ or regressions/, hidden files left out. */
juce::Array<juce::File> savedCases (const char* kind, const char* target)
{
    auto files = fuzzFolder.getChildFile (kind).getChildFile (target).findChildFiles (juce::File::findFiles, false, "*",
                                                                                      juce::File::FollowSymlinks::no);
    files.removeIf ([] (const juce::File& file) { return file.isHidden(); });
    files.sort();
    return files;
}

// Every saved input runs through the same function the fuzzer runs, in this build too: a fault
// once found stays fixed even where no fuzzer is built.
TEST (FuzzReplay, EverySavedCaseOfEveryTargetPasses)
{
    FuzzKick kick;
    ASSERT_TRUE (kick.isReady());

    for (const auto& target : FuzzTargets::all())
    {
        SCOPED_TRACE (target.name);
        const auto corpus = savedCases ("corpus", target.name);
        EXPECT_FALSE (corpus.isEmpty()) << "no seed corpus for " << target.name;

        auto cases = corpus;
        cases.addArray (savedCases ("regressions", target.name));

        for (const auto& file : cases)
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());
            EXPECT_EQ (FuzzTargets::runFile (target, kick, file), juce::String());
        }
    }
}
} // namespace
