/*
 * Writes the starter kit to a temporary folder once, measures each preset in it and holds the
 * results to limits on tail pitch, length and peak level. The suite set-up fills a map keyed by
 * preset name, which the tests only read, so they can run in any order. A kit that fails to write
 * ends the set-up before anything is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "PresetVoicing.h"
#include "library/StarterKit.h"
#include "library/StarterPresets.h"
#include "support/TestAudio.h"

namespace
{
/** The kit written once, and every preset rendered at C3 and over the full export. */
class StarterKitVoicing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        kitFolder = std::make_unique<test::TempFolder>();
        const auto library = kitFolder->file ("Library");
        ASSERT_EQ (StarterKit::writeKit (library).failures(), 0);

        std::printf ("%-18s %8s %9s %8s %5s %10s\n", "preset", "tail Hz", "length s", "C3 dBFS", "note", "peak dBFS");
        for (const auto& recipe : StarterPresets::recipes())
        {
            const auto v = PresetVoicing::measure (library, StarterPresets::fileIn (library, recipe));
            voicings[recipe.name] = v;
            std::printf ("%-18s %8.1f %9.3f %8.2f %5d %10.2f\n", recipe.name, v.tailHz, v.lengthSeconds, (double) v.previewPeakDb,
                         v.loudestNote, (double) v.loudestPeakDb);
        }
    }

    static void TearDownTestSuite()
    {
        // Both members are static, so without this they would last until the program exits.
        voicings.clear();
        kitFolder = nullptr;
    }

    static inline std::unique_ptr<test::TempFolder> kitFolder;
    static inline std::map<juce::String, PresetVoicing> voicings;
};

TEST_F (StarterKitVoicing, EveryTailAtC3LiesWhereKickFundamentalsEnd)
{
    for (const auto& [name, voicing] : voicings)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_GE (voicing.tailHz, 40.0);
        EXPECT_LE (voicing.tailHz, 80.0);
    }
}

TEST_F (StarterKitVoicing, TheMedianKickEndsWithin700Milliseconds)
{
    std::vector<double> lengths;
    for (const auto& [name, voicing] : voicings)
        lengths.push_back (voicing.lengthSeconds);
    // Two recipes with the same name would share one map entry, so this also catches a duplicate
    // name, besides a set-up that stopped early.
    ASSERT_EQ (lengths.size(), StarterPresets::recipes().size());

    std::sort (lengths.begin(), lengths.end());
    const auto middle = lengths.size() / 2;
    // Nine lengths give the one at index 4; ten give the mean of those at 4 and 5.
    const auto median = lengths.size() % 2 == 1 ? lengths[middle] : 0.5 * (lengths[middle - 1] + lengths[middle]);
    EXPECT_LE (median, 0.7);
}

TEST_F (StarterKitVoicing, EveryNoteOfTheFullExportPeaksBelowFullScale)
{
    for (const auto& [name, voicing] : voicings)
    {
        SCOPED_TRACE (name.toStdString());
        // As sample values, the limits of -0.3 dB and -3 dB are about 0.966 and 0.708.
        EXPECT_LE (voicing.loudestPeakDb, -0.3f) << "at note " << voicing.loudestNote;
        // Levelled at the loudest note, not left quiet: the kit is meant to be heard at full level.
        EXPECT_GE (voicing.loudestPeakDb, -3.0f) << "at note " << voicing.loudestNote;
    }
}

TEST_F (StarterKitVoicing, The808RingsLongerAndLowerThanTheTightKicks)
{
    // A preset name that is not in the map makes at() throw, where operator[] would insert an
    // empty measurement and compare against that.
    const auto& trap = voicings.at ("Trap 808");
    for (const auto* tight : { "Tight Punch", "Clicky Minimal" })
    {
        SCOPED_TRACE (tight);
        EXPECT_GT (trap.lengthSeconds, 2.0 * voicings.at (tight).lengthSeconds);
        EXPECT_LT (trap.tailHz, voicings.at (tight).tailHz);
    }
}
} // namespace
