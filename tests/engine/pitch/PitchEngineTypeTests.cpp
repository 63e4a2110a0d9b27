/*
 * Pins the numbering of the pitch engines: which text, enum value and class belong to each stored
 * number. The first test walks the numbers from 0 to numPitchEngineTypes - 1 and checks the texts
 * shown for them. The second starts a note for each number on one shared PitchEngineSet, so every
 * row after the first also checks a switch away from the previous row's engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/pitch/GranularPitchEngine.h"
#include "engine/pitch/PitchEngineSet.h"
#include "engine/pitch/PitchEngineType.h"
#include "engine/pitch/RubberBandPitchEngine.h"
#include "engine/pitch/SoundTouchPitchEngine.h"
#include "engine/pitch/SpectralPitchEngine.h"

namespace
{
// The cast gives null for a null pointer too, so a set without an active engine fails the
// expectation instead of crashing.
template <typename Engine>
bool isA (const IPitchEngine* engine)
{
    return dynamic_cast<const Engine*> (engine) != nullptr;
}

TEST (PitchEngineType, EveryTypeHasANameAndAOneLineDescription)
{
    // Sets drop duplicates, so two engines sharing a text leave fewer entries than there are
    // types.
    std::set<juce::String> names, descriptions;

    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        SCOPED_TRACE (type);
        const auto name = pitchEngineName (type);
        const auto description = pitchEngineDescription (type);

        EXPECT_TRUE (name.isNotEmpty());
        EXPECT_FALSE (name.containsAnyOf ("\r\n"));
        // A tooltip line: a sentence of its own, short enough to read at a glance.
        EXPECT_TRUE (description.isNotEmpty());
        EXPECT_FALSE (description.containsAnyOf ("\r\n"));
        EXPECT_TRUE (description.endsWithChar ('.'));
        EXPECT_LE (description.length(), 200);
        names.insert (name);
        descriptions.insert (description);
    }

    EXPECT_EQ (names.size(), (size_t) numPitchEngineTypes) << "two engines share a name";
    EXPECT_EQ (descriptions.size(), (size_t) numPitchEngineTypes) << "two engines share a description";

    // The nearest numbers outside the range, -1 and 4 with four engines, must give empty text.
    for (const auto outside : { -1, numPitchEngineTypes })
    {
        EXPECT_TRUE (pitchEngineName (outside).isEmpty());
        EXPECT_TRUE (pitchEngineDescription (outside).isEmpty());
    }
}

TEST (PitchEngineType, StoredNumbersPlayThroughTheSameEnginesAsBefore)
{
    // Presets and host states store the number: each must keep playing through the engine it
    // always did, whatever the engines are called.
    struct StoredEngine
    {
        int stored;
        PitchEngineType type;
        const char* shownName;
        std::function<bool (const IPitchEngine*)> playsThrough;
    };

    const StoredEngine table[] = {
        { 0, rubberBandEngine, "RubberBand", isA<RubberBandPitchEngine> },
        { 1, spectralEngine, "Spectral", isA<SpectralPitchEngine> },
        { 2, soundTouchEngine, "SoundTouch", isA<SoundTouchPitchEngine> },
        { 3, granularEngine, "Granular", isA<GranularPitchEngine> },
    };

    // A new engine type stops the test here until it has a row of its own.
    ASSERT_EQ (std::size (table), (size_t) numPitchEngineTypes);
    EXPECT_EQ (defaultPitchEngineType, 1) << "new layers play through the spectral engine";
    PitchEngineSet set;
    set.prepare (44100.0, 2, PitchEngineSet::Preparing::onDemand);

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.stored);
        EXPECT_EQ ((int) row.type, row.stored);
        EXPECT_EQ (pitchEngineName (row.stored), row.shownName);
        // Starting the note selects the engine, so this must precede the reads of currentType and
        // active().
        set.startNote (row.stored, 3.0f);
        EXPECT_EQ (set.currentType, row.stored);
        EXPECT_TRUE (row.playsThrough (set.active()));
    }
}
} // namespace
