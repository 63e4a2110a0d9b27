#include <gtest/gtest.h>

#include <functional>

#include "support/TestAudio.h"

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 64;
constexpr int readyTimeoutMs = 120000; // Debug and sanitizer builds render slowly
constexpr double kickSeconds = 0.5;

/** A falling tone with a click on top, different for each layer. */
juce::AudioBuffer<float> kickSample (int layerIndex, double seconds = kickSeconds)
{
    return test::fallingKick ({ 70.0 + 35.0 * layerIndex, seconds, 0.6f, 9000.0f, 3, 1, 0.4f }, rate);
}

/** A kick of `layers` layers on one engine, every layer seven semitones up at C3 and following
    the keyboard from there. */
void buildKick (test::Rig& rig, int engine, int layers)
{
    for (int i = 0; i < layers; ++i)
    {
        rig.load (i, kickSample (i), rate);
        auto& params = rig.layer (i).params;
        params.pitchEngine = engine;
        params.pitch = 7.0f;
        params.keyTrack = true;
        params.rootNote = 60;
    }
}

/** A note played on a rig, and whether every loaded layer took it from memory. */
struct PlayedNote
{
    juce::AudioBuffer<float> audio;
    bool fromMemory = true;
};

PlayedNote playNote (test::Rig& rig, int note, int layers, double seconds = kickSeconds + 0.3)
{
    PlayedNote played;
    rig.noteOn (note);
    const auto first = rig.render (block);

    for (int i = 0; i < layers; ++i)
        played.fromMemory = played.fromMemory && rig.layer (i).voiceA.ahead != nullptr;

    const auto rest = rig.render ((int) (seconds * rate) - block);
    played.audio.setSize (2, block + rest.getNumSamples());

    for (int c = 0; c < 2; ++c)
    {
        played.audio.copyFrom (c, 0, first, c, 0, block);
        played.audio.copyFrom (c, block, rest, c, 0, rest.getNumSamples());
    }

    return played;
}

/** The note as a processor that has never played plays it with its own engines. */
juce::AudioBuffer<float> freshEngineRender (int engine, int layers, int note, const std::function<void (test::Rig&)>& change = {})
{
    test::Rig rig (rate, block);
    buildKick (rig, engine, layers);

    if (change)
        change (rig);

    return playNote (rig, note, layers).audio;
}

int samplesDiffering (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differing = std::abs (a.getNumSamples() - b.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            differing += a.getSample (c, i) != b.getSample (c, i) ? 1 : 0;

    return differing;
}

/** A rig whose kick renders ahead, ready before the first note. */
struct AheadRig : test::Rig
{
    AheadRig (int engine, int layers) : test::Rig (rate, block)
    {
        buildKick (*this, engine, layers);
        processor.setRenderingAhead (true);
        EXPECT_TRUE (processor.waitUntilRenderedAhead (readyTimeoutMs));
    }
};

TEST (AheadRender, NotesPlayFromMemoryExactlyAsFreshEnginesPlayThem)
{
    constexpr int layers = 2;

    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
    {
        SCOPED_TRACE (pitchEngineName (engine).toStdString());
        AheadRig rig (engine, layers);

        // C3 is ready before any note.
        const auto c3 = playNote (rig, 60, layers);
        EXPECT_TRUE (c3.fromMemory);
        EXPECT_EQ (samplesDiffering (c3.audio, freshEngineRender (engine, layers, 60)), 0);

        // A note is ready once it has been played, and sounds as if the engines had never played.
        EXPECT_FALSE (playNote (rig, 67, layers).fromMemory);
        ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
        const auto g3 = playNote (rig, 67, layers);
        EXPECT_TRUE (g3.fromMemory);
        EXPECT_EQ (samplesDiffering (g3.audio, freshEngineRender (engine, layers, 67)), 0);
    }
}

TEST (AheadRender, AHostRenderingOfflinePlaysEveryNoteOnTheLiveEngines)
{
    // Offline, the result must not depend on how far the thread rendering ahead has got: the live
    // engines play every note, each as fresh engines play it (Rubber Band, whose reset keeps a
    // trace of the notes before, is renewed for every note there).
    constexpr int layers = 2;
    constexpr int notes[] = { 60, 67, 60, 55 };

    AheadRig rig (rubberBandEngine, layers);
    rig.processor.setNonRealtime (true);

    for (const auto note : notes)
    {
        const auto played = playNote (rig, note, layers);
        EXPECT_FALSE (played.fromMemory) << "note " << note;
        EXPECT_EQ (samplesDiffering (played.audio, freshEngineRender (rubberBandEngine, layers, note)), 0) << "note " << note;
        ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
    }

    rig.processor.setNonRealtime (false);
    EXPECT_TRUE (playNote (rig, 67, layers).fromMemory) << "back in real time, notes come from memory again";
}

/** A host's clock that moves on by a set time at every block it is read for. */
double hostSecondsPerBlock = 0.0;
double hostClock() noexcept
{
    static double now = 0.0;
    return now += hostSecondsPerBlock;
}

TEST (AheadRender, AHostBouncingFasterThanRealTimeWithoutSayingSoPlaysTheLiveEngines)
{
    // Some hosts bounce a track as fast as they can without telling the plug-in it renders
    // offline: with its pace judged, the processor plays such a bounce as an offline render.
    constexpr int layers = 2;
    constexpr int notes[] = { 60, 67 };
    const auto stretchKick = [] (test::Rig& rig)
    {
        rig.processor.masterParams().stretchRatio = 1.3f;
        rig.processor.masterParams().stretchSplitMs = 50.0f;
    };

    test::Rig offline (rate, block);
    buildKick (offline, rubberBandEngine, layers);
    stretchKick (offline);
    offline.processor.setNonRealtime (true);

    AheadRig bounced (rubberBandEngine, layers);
    stretchKick (bounced);
    bounced.processor.setJudgingHostPace (true, &hostClock);
    hostSecondsPerBlock = block / rate / 20.0; // twenty times as fast as real time

    for (const auto note : notes)
    {
        const auto played = playNote (bounced, note, layers);
        EXPECT_FALSE (played.fromMemory) << "note " << note;
        EXPECT_EQ (samplesDiffering (played.audio, playNote (offline, note, layers).audio), 0) << "note " << note;
    }

    // Blocks called for in real time again: notes come from memory.
    hostSecondsPerBlock = block / rate;
    bounced.render ((int) (0.5 * rate));
    ASSERT_TRUE (bounced.processor.waitUntilRenderedAhead (readyTimeoutMs));
    EXPECT_TRUE (playNote (bounced, 60, layers).fromMemory);
}

/** What a change does to the first note after it: never the sound rendered for the old
    settings, always the sound fresh engines give with the new ones; except that a pitch moved
    within varispeed reach of a sound held (rendered at 7 semitones, with the pitch grid 2, 6 and
    10 around it) plays that sound varispeed at once, and the sound fresh engines give once the
    thread has rendered it. */
struct Change
{
    const char* name;
    std::function<void (test::Rig&)> apply;
    bool withinVarispeedReach = false;
};

TEST (AheadRender, AChangeThatShapesTheSoundIsHeardAtTheNextNote)
{
    const Change changes[] = {
        { "layer pitch", [] (test::Rig& r) { r.layer (0).params.pitch = 8.0f; }, true },
        { "layer pitch out of varispeed reach", [] (test::Rig& r) { r.layer (0).params.pitch = 13.5f; } },
        { "fine tune", [] (test::Rig& r) { r.layer (0).params.fine = 30.0f; }, true },
        { "master pitch", [] (test::Rig& r) { r.processor.masterParams().pitchSemi = 2.0f; }, true },
        { "master fine", [] (test::Rig& r) { r.processor.masterParams().fineCents = -20.0f; }, true },
        { "Pogo", [] (test::Rig& r) { r.processor.masterParams().pogoAmount = 0.1f; }, true },
        { "Pogo out of warp reach", [] (test::Rig& r) { r.processor.masterParams().pogoAmount = -0.2f; } },
        { "start marker", [] (test::Rig& r) { r.layer (0).params.sampleStartMs = 20.0f; } },
        { "end marker", [] (test::Rig& r) { r.layer (0).params.sampleEndMs = 300.0f; } },
        { "engine", [] (test::Rig& r) { r.layer (0).params.pitchEngine = rubberBandEngine; } },
        { "key tracking",
          [] (test::Rig& r)
          {
              r.layer (0).params.keyTrack = true;
              r.layer (0).params.rootNote = 55;
          },
          true },
        { "sample", [] (test::Rig& r) { r.load (0, kickSample (3), rate); } },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        AheadRig rig (spectralEngine, 1);
        change.apply (rig);
        auto played = playNote (rig, 60, 1);

        if (change.withinVarispeedReach)
        {
            EXPECT_TRUE (played.fromMemory);
            ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
            played = playNote (rig, 60, 1);
        }

        EXPECT_EQ (samplesDiffering (played.audio, freshEngineRender (spectralEngine, 1, 60, change.apply)), 0);
    }
}

/** The largest step between two neighbouring samples in a range of the left channel. */
float largestStep (const juce::AudioBuffer<float>& audio, int start, int length)
{
    float largest = 0.0f;

    for (int i = start + 1; i < start + length; ++i)
        largest = std::max (largest, std::abs (audio.getSample (0, i) - audio.getSample (0, i - 1)));

    return largest;
}

TEST (AheadRender, APitchChangeWhileANoteSoundsIsFollowedAtOnceWithoutAClick)
{
    constexpr double toneHz = 220.0;
    const auto changeAt = (int) (0.3 * rate) / block * block;
    const auto after = (int) (0.4 * rate);

    // Rendered at 7 semitones, the pitch grid around it holds 2, 6 and 10: 11.5 lies within
    // varispeed reach of 10, whose sound the note cross-fades to; 17 lies out of every sound's
    // reach, and the engine takes over.
    struct Row
    {
        int engine;
        float newPitch;
        bool byEngine;
    };
    std::vector<Row> rows{ { rubberBandEngine, 11.5f, false }, { granularEngine, 11.5f, false } };

    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
        rows.push_back ({ engine, 17.0f, true });

    for (const auto& [engine, newPitch, byEngine] : rows)
    {
        SCOPED_TRACE (pitchEngineName (engine) + " to " + juce::String (newPitch));
        test::Rig rig (rate, block);
        rig.load (0, test::sine (toneHz, 1.0, rate, 0.5f, 2), rate);
        rig.layer (0).params.pitchEngine = engine;
        rig.layer (0).params.pitch = 7.0f;
        rig.processor.setRenderingAhead (true);
        ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));

        rig.noteOn (60);
        auto before = rig.render (changeAt);
        ASSERT_NE (rig.layer (0).voiceA.ahead, nullptr);

        const auto* renderedAt7 = rig.layer (0).voiceA.ahead;
        rig.layer (0).params.pitch = newPitch;
        const auto next = rig.render (block);

        if (byEngine)
            EXPECT_GT (rig.layer (0).voiceA.handoverRemaining, 0) << "the engine takes over within the block";
        else
            EXPECT_GT (rig.layer (0).voiceA.switchRemaining, 0) << "the nearer sound takes over within the block";

        const auto rest = rig.render (after - block);
        EXPECT_EQ (rig.layer (0).voiceA.ahead == nullptr, byEngine);
        EXPECT_NE (rig.layer (0).voiceA.ahead, renderedAt7);

        juce::AudioBuffer<float> audio (2, changeAt + after);
        audio.copyFrom (0, 0, before, 0, 0, changeAt);
        audio.copyFrom (0, changeAt, next, 0, 0, block);
        audio.copyFrom (0, changeAt + block, rest, 0, 0, rest.getNumSamples());

        // The tone an engine gives at the new pitch; Rubber Band's own detuning of low tones is
        // not what is tested here, so it is measured against the engine run live.
        test::Rig live (rate, block);
        live.load (0, test::sine (toneHz, 1.0, rate, 0.5f, 2), rate);
        live.layer (0).params.pitchEngine = engine;
        live.layer (0).params.pitch = newPitch;
        live.noteOn (60);
        const auto reference = live.render ((int) (0.5 * rate));

        const auto settled = changeAt + (int) (0.1 * rate);
        const auto window = (int) (0.2 * rate);
        const auto measured = test::zeroCrossingFrequency (audio, 0, settled, window, rate);
        const auto expected = test::zeroCrossingFrequency (reference, 0, (int) (0.25 * rate), window, rate);
        EXPECT_NEAR (test::cents (measured, expected), 0.0, 15.0) << measured << " Hz against " << expected << " Hz";

        // A click is a step far larger than the tone's own before or after the change: a jump
        // between the two sounds would reach their amplitude, about ten times the tone's step.
        const auto steady = std::max (largestStep (audio, changeAt - 4000, 3000), largestStep (audio, settled, 4000));
        EXPECT_LT (largestStep (audio, changeAt - 64, 1000), 2.0f * steady);
    }
}

TEST (AheadRender, MemoryStaysBoundedAndTheLeastRecentlyPlayedNotesGoFirst)
{
    AheadRig rig (soundTouchEngine, 1);
    auto& store = rig.layer (0).aheadStore;
    const auto oneSound = store.bytesInUse() / (1 + AheadRenderer::numGridPitches); // C3 and its pitch grid, alike in size
    ASSERT_GT (oneSound, 0u);
    store.setMemoryLimit (oneSound * 5 + oneSound / 2); // C3 and four more

    for (int note = 48; note < 58; ++note)
    {
        playNote (rig, note, 1, 0.05);
        ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
        EXPECT_LE (store.bytesInUse(), store.getMemoryLimit());
    }

    const auto sample = rig.layer (0).sampleToRenderAhead();
    const auto holds = [&] (int note) { return store.holds (rig.layer (0).keyForNote (note, *sample, 0.0f, 0.0f)); };

    EXPECT_TRUE (holds (60));

    for (int note = 54; note < 58; ++note)
        EXPECT_TRUE (holds (note)) << note;

    for (int note = 48; note < 53; ++note)
        EXPECT_FALSE (holds (note)) << note;
}
} // namespace

namespace
{
TEST (AheadRender, SoundsTheKickCanNoLongerPlayAreFreed)
{
    AheadRig rig (soundTouchEngine, 1);
    auto& store = rig.layer (0).aheadStore;
    const auto oneSound = store.bytesInUse();
    ASSERT_GT (oneSound, 0u);
    const auto sample = rig.layer (0).sampleToRenderAhead();
    const auto c3Before = rig.layer (0).keyForNote (60, *sample, 0.0f, 0.0f);

    // A new pitch: the old sound stays, as a note near its pitch plays it varispeed and an
    // automation may come back to it.
    rig.layer (0).params.pitch = rig.layer (0).params.pitch + 1.0f;
    ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
    const auto c3AtThePitch = rig.layer (0).keyForNote (60, *sample, 0.0f, 0.0f);
    EXPECT_TRUE (store.holds (c3Before));
    EXPECT_TRUE (store.holds (c3AtThePitch));

    // A new end marker: no note can play either sound again, so only the new one is held.
    rig.layer (0).params.sampleEndMs = (float) sample->lengthMs() * 0.8f;
    ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
    EXPECT_FALSE (store.holds (c3Before));
    EXPECT_FALSE (store.holds (c3AtThePitch));
    EXPECT_TRUE (store.holds (rig.layer (0).keyForNote (60, *sample, 0.0f, 0.0f)));
    EXPECT_LE (store.bytesInUse(), oneSound);
    EXPECT_GT (store.bytesInUse(), 0u);

    rig.layer (0).clearSample();
    ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (readyTimeoutMs));
    EXPECT_EQ (store.bytesInUse(), 0u);
}
} // namespace
