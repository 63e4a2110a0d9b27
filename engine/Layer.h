#pragma once

#include <atomic>
#include <mutex>

#include <juce_audio_formats/juce_audio_formats.h>

#include "../effects/ChangeRamp.h"
#include "../effects/FxChain.h"
#include "AheadRenderKey.h"
#include "AheadRenderStore.h"
#include "EngineDriver.h"
#include "EngineHandover.h"
#include "Envelope.h"
#include "LayerParams.h"
#include "LayerVoice.h"
#include "SampleHandover.h"
#include "SourceReader.h"

/** One of the five sample layers of a kick.

    A note starts the layer's sounding voice (voice A); a note that interrupts it moves the old
    sound to the fading voice (voice B), which fades out linearly on its own engines while the new
    note starts. Each voice reads the sample through the source reader (linear interpolation to
    the host rate, with the master "Pogo" warp), feeds its pitch engine and takes the engine's
    output through the envelope, gain, pan and phase into the layer's work buffer. Gain (in dB)
    and pan follow their knobs in straight ramps of changeRampSeconds, sample by sample; a note
    that starts the layer from rest takes them as they stand.

    When the background renderer has rendered the engine output for a note ahead (aheadStore),
    the voice plays that instead of running its engine; without the sound for its pitch, it plays
    the nearest pitch held varispeed (AheadSoundReader), and follows pitch changes so while it
    sounds; a sound held at another Pogo warp is read along the warp's time map, and Pogo changes
    are followed so; a pitch or Pogo out of reach takes a sound held nearer, cross-faded to
    within handoverFrames. If the end marker or the sample changes, or no sound is held near the
    pitch and Pogo, the voice starts its engine where the sound stands and cross-fades to it
    within handoverFrames.

    Samples are loaded on the message thread and reach the audio thread whole, between blocks.
*/
class Layer
{
public:
    static constexpr int numLayers = 5;
    static constexpr int chunkFrames = EngineDriver::chunkFrames;
    static constexpr int handoverFrames = 256;

    /** The display name of a layer index, 0..4. */
    [[nodiscard]] static juce::String nameForIndex (int index);

    /** A layer with the defaults of its index; the two bass layers track the keyboard. */
    explicit Layer (int index);

    /** For layers that only ever render offline (offlineOnly), a voice prepares each pitch
        engine only when a note first takes it, allocating then, and the chain only the effects
        it holds now. With onFirstNeed, the voices hold no engine until provideEngines makes
        them (the layer's chosen type only, and only while it holds a sample) and the chain makes
        each effect when its settings first use it (FxChain::makeInstancesOnFirstNeed). */
    void prepare (double sampleRate, int blockSize, bool offlineOnly = false, bool onFirstNeed = false);

    /** Message thread or render-ahead thread, when the layer prepares its engines on first need:
        makes the engines its voices lack for its sample and chosen engine type, off the audio
        thread, hands them over (EngineHandover) and frees the ones the voices gave back. Does
        nothing otherwise. */
    void provideEngines();

    /** Message thread: reads a sample file whole (SampleFileReader), detects its root and fits
        the envelope to it.
        Returns false, leaving the layer untouched, when no format can read the file or it holds
        no audio. */
    bool loadSample (const juce::File& file, juce::AudioFormatManager& formatManager);

    /** Message thread: hands over a loaded sample shared with a kick value or another layer
        (never nullptr; an empty sample for none), as loadSample hands over a new one. */
    void shareSample (SampleHandover::SharedSample sample) { publishSample (std::move (sample)); }

    /** Message thread: a share of the loaded sample (an empty sample when none). */
    [[nodiscard]] SampleHandover::SharedSample sharedSample() const { return samples.latestShared(); }

    /** Message thread: removes the sample and stops both voices. */
    void clearSample();

    /** Audio thread, at the start of every block: takes up a newly loaded sample. */
    void beginBlock() noexcept;

    /** Audio thread: starts the layer for a note-on. anySolo tells whether any layer is soloed. */
    void trigger (int note, bool anySolo) noexcept;

    /** Audio thread: fades the envelope out for a note-off. */
    void release() noexcept;

    /** Audio thread: renders n samples of both voices and adds them into output from sample
        start. duckGains, when given, holds the bass duck's gain for each of the n samples. */
    void render (juce::AudioBuffer<float>& output, int start, int n, const float* duckGains = nullptr) noexcept;

    /** The key of the sound a note would give now, for a sample, a master pitch offset and a Pogo
        amount (background renderer). */
    [[nodiscard]] AheadRenderKey keyForNote (int note, const LayerSample& sample, float masterPitchNow,
                                             float pogoNow) const noexcept;

    /** Where a voice starts reading a sample for a start marker, in file samples. */
    [[nodiscard]] static double startPosition (const LayerSample& sample, float startMs) noexcept;

    /** Background renderer: a share of the newest sample (empty when none). */
    [[nodiscard]] SampleHandover::SharedSample sampleToRenderAhead() const;

    /** Whether either voice sounds. */
    [[nodiscard]] bool isSounding() const noexcept;

    /** Stops both voices, resets their engines and the envelope. Only while no block runs. */
    void resetVoices() noexcept;

    /** Message thread: the loaded sample (empty when none). */
    [[nodiscard]] const LayerSample& getSample() const noexcept { return samples.latest(); }

    /** Message thread: a number that changes whenever getSample() does (each load or clear),
        though an address or a file name may come back. */
    [[nodiscard]] std::uint64_t getSampleVersion() const noexcept { return samples.publishCount(); }

    /** Message thread: full path of the loaded sample, empty when none. */
    [[nodiscard]] juce::String getFile() const { return samples.latest().file; }

    /** Message thread: the end marker in ms, or the sample's end when no marker is set. */
    [[nodiscard]] float effectiveEndMs() const noexcept;

    /** Message thread: where the sustain stage ends for the current settings, ms. */
    [[nodiscard]] float sustainEndMs() const noexcept;

    const juce::String name;
    LayerParams params;
    Envelope envelope{ params.envelope };

    /** Message thread: the stored path of a sample that the last loaded kick named but that
        could not be read; saving keeps it, so the kick finds it again once the file is back.
        Empty while the layer holds the sample it names. */
    juce::String missingSample;

    float fadeMs = 150.0f;    // interrupt and release fade, set by the processor every block
    float masterPitch = 0.0f; // master pitch offset in semitones, set every block
    float pogo = 0.0f;        // warp amount, -0.2..+0.2, set every block
    bool playAhead = false;   // whether notes take sounds rendered ahead, set every block
    bool playingLive = true;  // whether blocks are played in real time (no allocation), set every block
    bool missedAhead = false; // whether the last note found no sound rendered ahead for its key
    std::atomic<bool> triggerFlag{ false };

    LayerVoice voiceA, voiceB;
    FxChain chain;
    AheadRenderStore aheadStore;

private:
    [[nodiscard]] float effectiveEndMs (const LayerSample& sample) const noexcept;
    [[nodiscard]] float totalPitch (float keyTrackSemitones, float masterPitchNow) const noexcept;
    [[nodiscard]] float keyTrackFor (int note) const noexcept;
    [[nodiscard]] AheadRenderKey keyFor (const LayerSample& sample, float keyTrackSemitones, float masterPitchNow,
                                         float pogoNow) const noexcept;
    [[nodiscard]] double playbackRate() const noexcept;
    [[nodiscard]] SourceReader liveSource() const noexcept;

    void publishSample (SampleHandover::SharedSample sample);
    void exchangeEngines() noexcept;
    void stopVoices() noexcept;
    void followChanges (LayerVoice& voice) noexcept;
    void handOverToEngine (LayerVoice& voice) noexcept;
    bool moveToNearerSound (LayerVoice& voice, const AheadRenderKey& now) noexcept;
    [[nodiscard]] AheadSoundReader::Warp warpFor (const LayerVoice& voice, const AheadRenderKey& sound,
                                                  const AheadRenderKey& now) const noexcept;
    void fadeFromLeavingSound (LayerVoice& voice, float* const* output, int numFrames) noexcept;
    int fetch (LayerVoice& voice, float* const* output, int maxFrames) noexcept;
    int fetchAhead (LayerVoice& voice, float* const* output, int maxFrames) noexcept;
    void fadeOutOfAhead (LayerVoice& voice, float* const* output, int numFrames) noexcept;
    void renderVoice (LayerVoice& voice, bool fading, int n, const float* duckGains) noexcept;
    void prepareScratch (int numFrames);
    void followGainAndPan (int n) noexcept;
    void jumpGainAndPanToKnobs() noexcept;
    [[nodiscard]] float gainDbKnob() const noexcept;
    [[nodiscard]] static float gainOf (float gainDb) noexcept;

    RelaxedAtomic<double> hostRate{ 44100.0 };
    SampleHandover samples;
    EngineDriver driver;
    juce::AudioBuffer<float> work{ 2, 1 };
    juce::AudioBuffer<float> retrieved{ 2, 1 };
    juce::AudioBuffer<float> channelGains{ 2, 1 }; // gain x pan x phase of each channel, per sample
    juce::SmoothedValue<float> gainDbRamp{ 0.0f }, panRamp{ 0.0f };
    juce::AudioBuffer<float> fadingAhead{ 2, 1 }; // the sound rendered ahead during a hand-over
    std::uint64_t notesPlayed = 0;

    EngineHandover engineHandover;
    bool enginesOnFirstNeed = false;
    std::mutex engineMakerLock; // message thread and background renderer only

    mutable std::mutex aheadSampleLock; // message thread and background renderer only
    SampleHandover::SharedSample aheadSample;

    JUCE_DECLARE_NON_COPYABLE (Layer)
};
