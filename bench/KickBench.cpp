#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "../effects/EffectFactory.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickExport.h"
#include "BenchSignals.h"

/** What the kick costs on the audio thread: real-time factors (audio seconds rendered per CPU
    second) and the worst single block as a fraction of that block's duration, for a set of kicks
    from the lightest to the heaviest, at three host block sizes; then the cost of each effect in a
    stereo slot and of a full 25-note export. CPU time is the rendering thread's own, so other
    programs on the machine do not inflate the figures; the background thread that renders the
    layers ahead is not counted, as it is not the audio thread's. The export, which runs on worker
    threads, is timed by the wall clock, once on one worker and once on one worker per core. The
    worst block's position is counted from the block holding the note-on (0). */
namespace
{
constexpr double rate = 44100.0;
constexpr int minBlocks = 2000;
constexpr double minAudioSeconds = 8.0;
constexpr double kickPeriodSeconds = 0.5; // a kick on every beat at 120 bpm
constexpr int blockSizes[] = { 64, 128, 512 };

/** Five generated samples, one per layer, from a click to a long sub, written once. */
class LayerSamples
{
public:
    LayerSamples()
    {
        folder.createDirectory();
        const struct
        {
            double seconds, startHz, endHz;
            float click;
        } shapes[Layer::numLayers] = {
            { 0.05, 3000.0, 800.0, 1.0f }, { 0.25, 300.0, 90.0, 0.4f }, { 0.4, 200.0, 70.0, 0.2f },
            { 0.6, 150.0, 55.0, 0.1f },    { 0.8, 60.0, 45.0, 0.0f },
        };

        for (int i = 0; i < Layer::numLayers; ++i)
        {
            const auto& s = shapes[i];
            files[(size_t) i] = folder.getChildFile ("layer" + juce::String (i) + ".wav");
            write (files[(size_t) i], bench::syntheticKick (rate, s.seconds, s.startHz, s.endHz, s.click));
        }
    }

    ~LayerSamples() { folder.deleteRecursively(); }

    void load (ThudcraftAudioProcessor& processor, int layerCount) const
    {
        for (int i = 0; i < layerCount; ++i)
            if (!processor.layer (i).loadSample (files[(size_t) i], processor.getFormatManager()))
                throw std::runtime_error ("could not load a generated sample");
    }

    [[nodiscard]] const juce::File& getFolder() const noexcept { return folder; }

private:
    static void write (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("thudcraft-bench", "", false);
    std::array<juce::File, Layer::numLayers> files;
};

struct Case
{
    std::string name;
    int layers;
    std::function<void (ThudcraftAudioProcessor&)> setUp;
    std::function<void (ThudcraftAudioProcessor&, double seconds)> beforeBlock = {}; // at each block's start
};

void pitchAllLayers (ThudcraftAudioProcessor& processor, int engine, float semitones)
{
    for (int index = 0; index < Layer::numLayers; ++index)
    {
        auto* layer = &processor.layer (index);
        layer->params.keyTrack = false;
        layer->params.pitchEngine = engine;
        layer->params.pitch = semitones;
    }
}

void fillEveryChain (ThudcraftAudioProcessor& processor, int type)
{
    for (int slot = 0; slot < FxChain::numSlots; ++slot)
    {
        for (int index = 0; index < Layer::numLayers; ++index)
            processor.layer (index).chain.setSlotType (slot, type);
        processor.masterFxChain().setSlotType (slot, type);
    }
}

/** Five layers on the default engine at +3 semitones, two effects on each layer, a reverb and a
    limiter on the master, and the master stretch on. */
void heavyKick (ThudcraftAudioProcessor& processor)
{
    pitchAllLayers (processor, defaultPitchEngineType, 3.0f);
    const int pairs[Layer::numLayers][2] = {
        { transientShaperEffect, filterEffect }, { compressorEffect, distortionEffect }, { filterEffect, bitcrusherEffect },
        { distortionEffect, compressorEffect },  { filterEffect, limiterEffect },
    };

    for (int i = 0; i < Layer::numLayers; ++i)
        for (int slot = 0; slot < 2; ++slot)
            processor.layer (i).chain.setSlotType (slot, pairs[i][slot]);

    processor.masterFxChain().setSlotType (0, reverbEffect);
    processor.masterFxChain().setSlotType (1, limiterEffect);
    processor.masterParams().stretchRatio = 1.25f;
}

/** Every layer's pitch moves a little every block, as while a producer turns the master pitch
    knob (here on each layer, so every engine follows a new pitch every block). */
void movePitchKnobs (ThudcraftAudioProcessor& processor, double seconds)
{
    constexpr float sweepSemitones = 2.0f;
    constexpr double sweepSeconds = 0.37; // not a multiple of the kick period: every kick meets other pitches
    const auto phase = (float) std::fmod (seconds / sweepSeconds, 1.0);

    for (int index = 0; index < Layer::numLayers; ++index)
        processor.layer (index).params.pitch = 3.0f + sweepSemitones * std::sin (juce::MathConstants<float>::twoPi * phase);
}

/** Master Pitch as a host automates it, a new value every 100 ms: for 4 s a sweep two semitones
    either way, then section values, the next chosen at random, in turn. */
void automateMasterPitch (ThudcraftAudioProcessor& processor, double seconds)
{
    constexpr double stepSeconds = 0.1;
    constexpr double sweepSeconds = 3.7;
    constexpr double turnSeconds = 8.0;
    constexpr float sectionPitches[] = { 0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -1.5f, 5.0f, -4.0f };
    const auto step = (int) (seconds / stepSeconds);
    const auto stepStart = step * stepSeconds;

    if (std::fmod (seconds, turnSeconds) < turnSeconds / 2)
        processor.masterParams().pitchSemi =
            2.0f * (float) std::sin (juce::MathConstants<double>::twoPi * stepStart / sweepSeconds);
    else
        processor.masterParams().pitchSemi =
            sectionPitches[juce::Random ((juce::int64) step).nextInt ((int) std::size (sectionPitches))];
}

/** Pogo as a host automates it, a new value every 100 ms within its range. */
void automatePogo (ThudcraftAudioProcessor& processor, double seconds)
{
    constexpr double stepSeconds = 0.1;
    constexpr double sweepSeconds = 3.7;
    const auto stepStart = (int) (seconds / stepSeconds) * stepSeconds;
    processor.masterParams().pogoAmount =
        0.15f * (float) std::sin (juce::MathConstants<double>::twoPi * stepStart / sweepSeconds);
}

std::vector<Case> cases()
{
    std::vector<Case> list{ { "1 layer, passthrough", 1, [] (auto&) {} } };

    for (const auto semitones : { 7.0f, -12.0f, -36.0f })
        for (int engine = 0; engine < numPitchEngineTypes; ++engine)
            list.push_back ({ "5 layers, " + pitchEngineName (engine).toStdString() + " " + (semitones > 0 ? "+" : "")
                                  + std::to_string ((int) semitones) + " st",
                              Layer::numLayers, [engine, semitones] (auto& p) { pitchAllLayers (p, engine, semitones); } });

    list.push_back (
        { "5 layers, unpitched", Layer::numLayers, [] (auto& p) { pitchAllLayers (p, defaultPitchEngineType, 0.0f); } });
    list.push_back ({ "5 layers, unpitched, Pogo +0.1", Layer::numLayers,
                      [] (auto& p)
                      {
                          pitchAllLayers (p, defaultPitchEngineType, 0.0f);
                          p.masterParams().pogoAmount = 0.1f;
                      } });

    for (int type = distortionEffect; type <= limiterEffect; ++type)
        list.push_back ({ "5 layers, unpitched, 30 slots " + effectTypeName (type).toStdString(), Layer::numLayers,
                          [type] (auto& p)
                          {
                              pitchAllLayers (p, defaultPitchEngineType, 0.0f);
                              fillEveryChain (p, type);
                          } });

    list.push_back ({ "1 layer, master stretch 1.5", 1, [] (auto& p) { p.masterParams().stretchRatio = 1.5f; } });
    list.push_back ({ "heavy kick", Layer::numLayers, heavyKick });
    list.push_back ({ "heavy kick, pitch knob moving", Layer::numLayers, heavyKick, movePitchKnobs });
    list.push_back ({ "heavy kick, master pitch automated", Layer::numLayers, heavyKick, automateMasterPitch });
    list.push_back ({ "heavy kick, Pogo automated", Layer::numLayers, heavyKick, automatePogo });
    return list;
}

struct Timing
{
    double realTimeFactor = 0.0;
    double allThreadsRealTimeFactor = 0.0; // with the render-ahead and stretch threads' work
    double worstBlock = 0.0;               // CPU time of the slowest block over the block's duration
    int worstBlockInKick = 0;              // where it fell: 0 is the block holding the note-on
};

void prepare (ThudcraftAudioProcessor& processor, int blockSize)
{
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

/** Renders repeated kicks in host-sized blocks, timing each block. */
Timing measure (const Case& kase, const LayerSamples& samples, int blockSize)
{
    ThudcraftAudioProcessor processor;
    prepare (processor, blockSize);
    samples.load (processor, kase.layers);
    kase.setUp (processor);
    processor.setRenderingAhead (true); // as the plug-in plays: notes come from memory once ready
    processor.waitUntilRenderedAhead (60000);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    const auto blocksPerKick = std::max (1, (int) (kickPeriodSeconds * rate) / blockSize);
    const auto warmUpBlocks = 2 * blocksPerKick;
    const auto timedBlocks = std::max (minBlocks, (int) (minAudioSeconds * rate) / blockSize);
    double total = 0.0, worst = 0.0, allThreadsBegin = 0.0;
    int worstAt = 0;

    for (int block = 0; block < warmUpBlocks + timedBlocks; ++block)
    {
        midi.clear();
        if (block % blocksPerKick == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 120), 0);

        if (kase.beforeBlock)
            kase.beforeBlock (processor, block * blockSize / rate);

        if (block == warmUpBlocks)
            allThreadsBegin = bench::processCpuSeconds();

        const auto begin = bench::threadCpuSeconds();
        processor.processBlock (audio, midi);
        const auto spent = bench::threadCpuSeconds() - begin;

        // Blocks come here far faster than in real time: the stretch's thread is given the time
        // it would have had, outside the measured block.
        processor.waitUntilStretchCaughtUp (1000);

        if (block >= warmUpBlocks)
        {
            total += spent;
            if (spent > worst)
            {
                worst = spent;
                worstAt = block % blocksPerKick;
            }
        }
    }

    const auto blockSeconds = blockSize / rate;
    const auto allThreads = bench::processCpuSeconds() - allThreadsBegin;
    return { timedBlocks * blockSeconds / total, timedBlocks * blockSeconds / allThreads, worst / blockSeconds, worstAt };
}

void printKickTable (const LayerSamples& samples, const std::string& only)
{
    std::cout << "Real-time factor (audio s per CPU s) and worst block (CPU time / block duration), 44.1 kHz, a kick every "
              << kickPeriodSeconds << " s, at least " << minBlocks << " blocks\n\n";
    std::cout << "| case | RTF 64 | RTF 128 | RTF 512 | RTF 512 all threads | worst 64 | worst 128 | worst 512 | worst 512 at "
                 "block |\n"
                 "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";

    for (const auto& kase : cases())
    {
        if (kase.name.find (only) == std::string::npos)
            continue;

        std::vector<Timing> timings;
        for (auto blockSize : blockSizes)
            timings.push_back (measure (kase, samples, blockSize));

        std::cout << "| " << kase.name << " |" << std::fixed;
        for (const auto& t : timings)
            std::cout << " " << std::setprecision (1) << t.realTimeFactor << " |";
        std::cout << " " << timings.back().allThreadsRealTimeFactor << " |";
        for (const auto& t : timings)
            std::cout << " " << std::setprecision (3) << t.worstBlock << " |";
        std::cout << " " << timings.back().worstBlockInKick << " |\n" << std::flush;
    }
}

/** One effect alone on stereo noise, as a slot runs it. */
double effectRealTimeFactor (int type, int blockSize)
{
    auto effect = createEffect (type);
    effect->prepare (rate, blockSize);
    juce::AudioBuffer<float> audio (2, (int) (10.0 * rate));
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    const auto begin = bench::threadCpuSeconds();
    for (int start = 0; start + blockSize <= audio.getNumSamples(); start += blockSize)
    {
        float* channels[] = { audio.getWritePointer (0, start), audio.getWritePointer (1, start) };
        effect->process (channels, 2, blockSize);
    }
    return audio.getNumSamples() / rate / (bench::threadCpuSeconds() - begin);
}

void printEffectTable()
{
    std::cout << "\nOne effect in a stereo slot, default parameters, noise input: audio s per CPU s\n\n";
    std::cout << "| effect | block 64 | block 512 |\n|---|---:|---:|\n";
    for (int type = distortionEffect; type <= limiterEffect; ++type)
        std::cout << "| " << effectTypeName (type) << " | " << std::fixed << std::setprecision (0)
                  << effectRealTimeFactor (type, 64) << " | " << effectRealTimeFactor (type, 512) << " |\n"
                  << std::flush;
}

double audioSecondsIn (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double seconds = 0.0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file)); reader != nullptr)
            seconds += (double) reader->lengthInSamples / reader->sampleRate;
    return seconds;
}

/** The full export on a number of worker threads, timed by the wall clock: what the user waits. */
void printExport (const LayerSamples& samples, int workers)
{
    ThudcraftAudioProcessor processor;
    prepare (processor, 512);
    samples.load (processor, Layer::numLayers);
    heavyKick (processor);
    const auto folder = samples.getFolder().getChildFile ("export-" + juce::String (workers));

    const auto begin = juce::Time::getMillisecondCounterHiRes();
    const auto result = KickExport::exportToFolder (processor, folder, false, workers);
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - begin) / 1000.0;
    const auto seconds = audioSecondsIn (folder);

    std::cout << "| " << workers << " | " << std::fixed << std::setprecision (1) << seconds << " | " << std::setprecision (2)
              << wallSeconds << " | " << std::setprecision (1) << seconds / wallSeconds
              << (result.failures > 0 ? " (FAILED)" : "") << " |\n"
              << std::flush;
}

void printExports (const LayerSamples& samples)
{
    std::cout << "\nFull export (25 notes, A2-A4) of the heavy kick, " << ExportWorkers::defaultCount()
              << " core(s): audio s per wall-clock s\n\n";
    std::cout << "| worker threads | audio s | wall s | audio s per wall s |\n|---:|---:|---:|---:|\n";
    printExport (samples, 1);

    if (ExportWorkers::defaultCount() > 1)
        printExport (samples, ExportWorkers::defaultCount());
}
} // namespace

/** With an argument, only the kick cases whose names contain it run, or only the export when it
    is "export" (for profiling). */
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // the export posts nothing, but JUCE's file and format classes expect it
    const LayerSamples samples;
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "export")
    {
        printExports (samples);
        return 0;
    }

    printKickTable (samples, only);

    if (only.empty())
    {
        printEffectTable();
        printExports (samples);
    }
    return 0;
}
