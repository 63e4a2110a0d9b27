#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../effects/FxChain.h"
#include "AheadRenderer.h"
#include "BassDuck.h"
#include "HostPace.h"
#include "HostParameters.h"
#include "Kick.h"
#include "Layer.h"
#include "LoopOnHold.h"
#include "MasterParams.h"
#include "MasterSection.h"
#include "MasterStretch.h"
#include "ScreenNoteQueue.h"
#include "SidechainTrigger.h"

/** The instrument: five sample layers summed into one stereo output, played from MIDI, with a
    small player for auditioning files.

    processBlock is a fixed chain of steps, each one a call into the part that owns it. Every
    MIDI event acts on its own sample: the block is rendered in spans between its events, each
    span in chunks of at most maxChunkSamples, so the kick sounds the same at any block size.
    The incoming MIDI is never passed through.
    KickRenderer runs the same blocks offline, between beginOfflineRender and endOfflineRender.
*/
class ThudcraftAudioProcessor final : public juce::AudioProcessor, private MasterStretch::Source
{
public:
    /** Makes the editor for a processor. The engine holds no UI code of its own: the plug-in
        entry point supplies this, and a processor without one has no editor. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(ThudcraftAudioProcessor&)>;

    /** Writes and reads the host's state block. The state document and the session, which holds
        the preset path, the locks and the library, live above the engine, so the plug-in entry
        point supplies these; a processor without them keeps no state. */
    struct StateBlockCodec
    {
        std::function<void (ThudcraftAudioProcessor&, juce::MemoryBlock&)> write;
        std::function<void (ThudcraftAudioProcessor&, const void*, int)> read;
    };

    static constexpr float previewGain = 0.6f;
    static constexpr float maxInterruptFadeMs = getKickParamInfo (SessionParamId::interruptFadeMs).maximumFloat();
    static constexpr float defaultInterruptFadeMs = KickPlaySettings::defaultInterruptFadeMs;
    static constexpr int maxChunkSamples = 512;

    /** A processor holding the default kick. It touches no file: the settings (the linked
        library among them) belong to its session, above the engine. */
    explicit ThudcraftAudioProcessor (EditorFactory editorFactory = {}, StateBlockCodec stateCodec = {});
    ~ThudcraftAudioProcessor() override;

    const juce::String getName() const override { return "Thudcraft"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** No host programs: the kicks live in the library's preset files, chosen in the editor. A
        program would be a host preset that loads nothing (JUCE's LV2 wrapper writes one preset
        per program, its VST3 wrapper a "Factory Presets" list). JUCE advises at least one for
        hosts that cope badly with none; the VST3 and LV2 wrappers, the only ones built, then
        offer no program list and no preset. */
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The whole kick, so that a host project and the standalone application recall it. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Message thread: plays a file for audition, from its beginning; a file no format reads is
        ignored and the current preview keeps playing. */
    void startPreview (const juce::File& file);
    void stopPreview();
    [[nodiscard]] bool isPreviewPlaying() const;

    /** Message thread: suspends live processing and brings every voice and a held loop to rest,
        so that an offline render starts from silence. Loop on Hold stays as it is switched when
        keepLoopOnHold is true, and is off for the render otherwise. */
    void beginOfflineRender (bool keepLoopOnHold);

    /** Message thread: brings the voices to rest again, restores Loop on Hold and resumes live
        processing. */
    void endOfflineRender();

    /** Message thread: whether the work that would make a small block late runs on background
        threads: notes play the layers' engine output rendered ahead (AheadRenderer) when it is
        ready, instead of starting the engines in the audio thread, and the master stretch runs
        on its own thread (StretcherWorker). Off until switched on. Offline renders and a host
        rendering offline (isNonRealtime) never take either: there the live engines and an in-line
        stretcher play every note, so a bounce is the same whatever the threads have done. */
    void setRenderingAhead (bool shouldRenderAhead);

    /** Message thread: whether blocks count as played in real time only while the host calls
        for them at the pace of real time (HostPace), for a host that may bounce faster than real
        time without saying so; tests may give a clock of their own. Off until switched on:
        tests and measurements render faster than real time and play as live. */
    void setJudgingHostPace (bool shouldJudge, HostPace::Clock clock = &HostPace::wallClockSeconds)
    {
        paceClock = clock;
        judgingHostPace = shouldJudge;
    }

    /** Waits until the sounds wanted ahead are ready; for tests and measurements. */
    bool waitUntilRenderedAhead (int timeoutMs) const { return aheadRenderer.waitUntilReady (timeoutMs); }

    /** Waits until the master stretch's thread has done what the audio thread posted; for tests
        and measurements, which render faster than real time, between blocks. */
    bool waitUntilStretchCaughtUp (int timeoutMs) { return masterStretch.waitUntilCaughtUp (timeoutMs); }

    /** Whether no voice of any layer sounds. */
    [[nodiscard]] bool isSilent() const noexcept;

    /** Message thread: the whole kick as a value, read from what the audio thread is handed:
        every layer's sample (shared, not copied), missing sample, parameters and chain, the
        master knobs and chain, and the play settings. */
    [[nodiscard]] Kick kick() const;

    /** Message thread: hands a whole kick to the audio thread: a layer's sample only when it is
        another one than the layer holds, then its parameters and chain, the master knobs and
        chain and the play settings. Does not tell the host or the editor (kickReplaced). */
    void setKick (const Kick& newKick);

    /** Message thread: a new processor holding a copy of this kick (kick()): samples shared in
        memory, no file read. It has no editor and no state codec, and must be prepared before it
        renders. It renders offline only: its layers prepare a pitch engine when a note first
        takes it, which allocates, and its chains only the effects they hold, so that a clone
        rendering one note prepares little more than it plays. */
    [[nodiscard]] std::unique_ptr<ThudcraftAudioProcessor> cloneKick() const;

    /** Message thread, before prepareToPlay: makes this processor prepare as a clone does, for a
        processor that only ever renders offline (the command-line renderer). Its kick must be in
        place before it is prepared: a chain prepares only the effects it holds then. */
    void renderOnlyOffline() noexcept { offlineOnly = true; }

    /** Message thread, before prepareToPlay: makes the layers' voices hold pitch engines only
        while they can sound, and only of the type their layer plays: the message thread (a
        loaded sample, a kick set with setKick) or the render-ahead thread (any other change of
        a layer's engine type, seen on its next look) makes them and hands them over, and frees
        the ones no longer used. A note whose engine has not arrived plays through another
        engine its voice holds, if any. Needs rendering ahead on (setRenderingAhead). The chains
        make each effect when their settings first use it, on the message thread. */
    void prepareOnFirstNeed() noexcept { preparingOnFirstNeed = true; }

    /** Whether any layer is soloed. */
    [[nodiscard]] bool anyLayerSoloed() const noexcept;

    /** Audio thread: whether this block plays in real time, so that notes may come from memory
        and the master stretch run on its thread; not in an offline render or a host's, nor while
        the host runs ahead of real time when its pace is judged. */
    [[nodiscard]] bool isPlayingLive() const noexcept;

    [[nodiscard]] Layer& layer (int index) noexcept { return *layers[(size_t) index]; }
    [[nodiscard]] const Layer& layer (int index) const noexcept { return *layers[(size_t) index]; }

    /** The parameters a host sees and automates. */
    [[nodiscard]] HostParameters& getHostParameters() noexcept { return *hostParameters; }

    /** Message thread: a number that changes whenever the whole kick was replaced from outside
        the editor (a restored host state), for an open editor to show it again. */
    [[nodiscard]] std::uint32_t getKickReplacedCount() const noexcept { return kickReplacedCount.load(); }

    /** Any thread: how many blocks the processor has rendered; a count that stands still means
        no audio runs. */
    [[nodiscard]] std::uint32_t getBlocksProcessed() const noexcept { return blocksProcessed.load (std::memory_order_relaxed); }

    /** Message thread: called after the whole kick was replaced; tells the host of the changed
        parameters and an open editor to refresh. */
    void kickReplaced (const std::vector<float>& parametersBefore);

    /** The parts that hold the kick's settings as atomics the audio thread reads, for controls
        and tests that set one value at a time; the whole kick goes through kick() and setKick(). */
    [[nodiscard]] MasterParams& masterParams() noexcept { return master; }
    [[nodiscard]] const MasterParams& masterParams() const noexcept { return master; }
    [[nodiscard]] FxChain& masterFxChain() noexcept { return masterChain; }
    [[nodiscard]] const FxChain& masterFxChain() const noexcept { return masterChain; }
    [[nodiscard]] BassDuck& bassDuck() noexcept { return duck; }
    [[nodiscard]] LoopOnHold& loopOnHold() noexcept { return loop; }
    [[nodiscard]] const LoopOnHold& loopOnHold() const noexcept { return loop; }
    [[nodiscard]] SidechainTrigger& sidechainTrigger() noexcept { return sidechain; }
    [[nodiscard]] const SidechainTrigger& sidechainTrigger() const noexcept { return sidechain; }
    [[nodiscard]] RelaxedAtomic<float>& interruptFade() noexcept { return interruptFadeMs; }

    /** The master section: its meter and MIDI controller moves. */
    [[nodiscard]] MasterSection& getMasterSection() noexcept { return masterSection; }

    /** The render-ahead thread, which also knows the note played last. */
    [[nodiscard]] AheadRenderer& getAheadRenderer() noexcept { return aheadRenderer; }
    [[nodiscard]] const AheadRenderer& getAheadRenderer() const noexcept { return aheadRenderer; }

    /** The master stretch, for measurements of its queue. */
    [[nodiscard]] const MasterStretch& getMasterStretch() const noexcept { return masterStretch; }

    /** Message thread: the formats the processor reads samples with. */
    [[nodiscard]] juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    ScreenNoteQueue screenNotes; // notes played in the editor, heard from the next block on

private:
    static BusesProperties busLayout();
    static_assert (Kick::numLayers == Layer::numLayers);

    /** Calls visit (setting, part) for each play setting of a kick and the part of a processor
        that holds it: the one list kick() and setKick() copy by. */
    template <typename Processor, typename Settings, typename Visit>
    static void forEachPlayPart (Processor& processor, Settings& settings, Visit&& visit);

    [[nodiscard]] AheadRenderer::MasterShift masterShift() const noexcept;
    void distributeToLayers() noexcept;
    void handleEvent (const juce::MidiMessage& message, int position, MasterSection::NoteOns& noteOns) noexcept;
    void renderWithRetriggers (juce::AudioBuffer<float>& buffer, int start, int end, MasterSection::NoteOns& noteOns) noexcept;
    void renderSpan (juce::AudioBuffer<float>& buffer, int start, int end) noexcept;
    /** Adds the layers' sum over a span into the buffer: the kick before the master section. */
    void renderKick (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void renderSource (float* left, float* right, int numFrames) noexcept override;
    [[nodiscard]] bool isSourceAtRest() const noexcept override { return isSilent(); }
    void mixPreview (juce::AudioBuffer<float>& buffer, int start, int numSamples);

    BassDuck duck;
    std::array<std::unique_ptr<Layer>, Layer::numLayers> layers;
    AheadRenderer aheadRenderer{ layers, [this] { return masterShift(); } };
    double currentSampleRate = 44100.0;
    juce::AudioFormatManager formatManager;
    FxChain masterChain;
    MasterParams master;
    MasterSection masterSection{ master, masterChain };
    MasterStretch masterStretch;
    LoopOnHold loop;
    RelaxedAtomic<float> interruptFadeMs{ defaultInterruptFadeMs };
    SidechainTrigger sidechain;

    EditorFactory makeEditor;
    StateBlockCodec stateBlockCodec;
    std::unique_ptr<HostParameters> hostParameters;
    std::atomic<std::uint32_t> kickReplacedCount{ 0 };
    std::atomic<std::uint32_t> blocksProcessed{ 0 };
    bool loopOnHoldBeforeRender = false;
    RelaxedAtomic<bool> renderingAhead{ false };
    RelaxedAtomic<bool> renderingOffline{ false };
    RelaxedAtomic<bool> judgingHostPace{ false };
    std::atomic<HostPace::Clock> paceClock{ &HostPace::wallClockSeconds };
    HostPace hostPace;
    bool offlineOnly = false; // a clone: engines and effects prepared as cloneKick says
    bool preparingOnFirstNeed = false;
    juce::AudioTransportSource previewTransport;
    std::unique_ptr<juce::AudioFormatReaderSource> previewSource;
    juce::AudioBuffer<float> previewBuffer;
    std::array<float, maxChunkSamples> duckGains{};
    juce::AudioBuffer<float> sourceBuffer;             // the kick the stretch pulls, before it
    std::array<float, maxChunkSamples> spareChannel{}; // a channel the output lacks
    std::atomic<juce::int64> engagedPreview{ 0 };      // the start that the audio thread plays, 0 when idle
    juce::int64 previewStarts = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThudcraftAudioProcessor)
};
