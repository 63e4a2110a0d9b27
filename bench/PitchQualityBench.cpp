#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "../engine/pitch/PitchEngineType.h"
#include "AttackQuality.h"
#include "KickQuality.h"
#include "QualityAudio.h"
#include "QualityRender.h"
#include "QualityTable.h"

/** How each pitch engine treats kicks: every engine shifts every kick by each shift through one
    layer of the processor, and the medians over the kicks of the measures in KickQuality.h and
    AttackQuality.h are printed as a Markdown table, then where each engine puts a one-sample
    click at every shift of an octave either way. The kicks are the generated ones and every WAV,
    AIFF, FLAC or Ogg file in the folders given on the command line, resampled to the render rate
    (44.1 kHz unless --rate says otherwise). When the command-line tools `rubberband` (its R2
    real-time and R3 engines), `soundstretch` and `sox` (plain resampling: the pitch exact, the
    length not kept) are on the PATH, they shift the same files beside the engines.

        thudcraft_pitch_quality_bench [--rate HZ] [FOLDER...]                                      */
namespace
{
const std::vector<double> shifts{ -12.0, -5.0, 7.0, 12.0 };
constexpr int clickShiftRange = 12;

struct Source
{
    std::string name;
    juce::File file; // a WAV at the render rate
};

std::vector<Source> collectSources (const juce::File& work, const juce::StringArray& folders, double rate)
{
    std::vector<Source> sources;
    for (const auto& shape : quality::generatedKicks())
    {
        const auto file = work.getChildFile (juce::String ("generated ") + shape.name + ".wav");
        pitchbench::writeWav (file, quality::generateKick (shape, rate, pitchbench::sourceLeadSeconds), rate);
        sources.push_back ({ std::string ("generated ") + shape.name, file });
    }

    for (const auto& folder : folders)
        for (const auto& found :
             juce::File (folder).findChildFiles (juce::File::findFiles, true, "*.wav;*.aif;*.aiff;*.flac;*.ogg"))
        {
            double fileRate = 0.0;
            const auto audio = pitchbench::readFile (found, fileRate);
            if (audio.getNumSamples() == 0)
                continue;
            const auto file = work.getChildFile ("source" + juce::String ((int) sources.size()) + ".wav");
            pitchbench::writeWav (file, pitchbench::asRenderSource (audio, fileRate, rate), rate);
            sources.push_back ({ found.getFileName().toStdString(), file });
        }
    return sources;
}

/** Both kinds of measure of one sound: the kick's and its attack's. */
struct Measured
{
    quality::KickMeasures kick;
    quality::AttackMeasures attack;
};

Measured measureSound (const juce::AudioBuffer<float>& audio, double rate, double expectedTailHz = 0.0)
{
    const auto* samples = audio.getReadPointer (0);
    return { quality::measure (samples, audio.getNumSamples(), rate, expectedTailHz),
             quality::measureAttack (samples, audio.getNumSamples(), rate) };
}

double pitchRatio (double semitones)
{
    return std::exp2 (semitones / 12.0);
}

/** One kick shifted, against its original, with plain resampling's attack beside it. */
pitchbench::KickResult resultOf (const Measured& original, const juce::AudioBuffer<float>& shifted,
                                 const quality::AttackMeasures& resampled, double semitones, double rate)
{
    const auto expectedTailHz = original.kick.tailHz * pitchRatio (semitones);
    const auto after = measureSound (shifted, rate, expectedTailHz);
    pitchbench::KickResult result;
    result.kick = quality::compare (original.kick, after.kick, semitones);
    result.attack = quality::compareAttack (original.attack, after.attack, rate);
    result.peakMs = after.attack.peakMs;
    result.resampledRiseMs = resampled.riseMs;
    result.resampledPeakMs = resampled.peakMs;
    result.tailWanderCents =
        quality::tailWanderCents (shifted.getReadPointer (0), shifted.getNumSamples(), rate, after.kick, expectedTailHz);
    return result;
}

/** Every kick's results, and the tail wander of each kick played unshifted. */
struct KickRun
{
    pitchbench::KickResults results;
    std::vector<double> unshiftedWanderCents;
};

/** Every engine and tool shifts every source by every shift. */
KickRun shiftKicks (const std::vector<Source>& sources, const std::vector<std::string>& tools, const juce::File& work,
                    double rate)
{
    KickRun run;
    auto& results = run.results;
    for (const auto& source : sources)
    {
        std::cerr << "shifting " << source.name << " at " << rate << " Hz\n";
        const auto unshifted = pitchbench::renderLayer (source.file, defaultPitchEngineType, 0.0, rate);
        const auto original = measureSound (unshifted, rate);
        run.unshiftedWanderCents.push_back (quality::tailWanderCents (unshifted.getReadPointer (0), unshifted.getNumSamples(),
                                                                      rate, original.kick, original.kick.tailHz));
        double fileRate = 0.0;
        const auto sourceAudio = pitchbench::readFile (source.file, fileRate);
        const auto plain = measureSound (sourceAudio, rate);

        for (const auto shift : shifts)
        {
            const auto resampled = measureSound (pitchbench::resampled (sourceAudio, pitchRatio (shift)), rate).attack;
            for (int engine = 0; engine < numPitchEngineTypes; ++engine)
            {
                const auto result =
                    resultOf (original, pitchbench::renderLayer (source.file, engine, shift, rate), resampled, shift, rate);
                results[pitchEngineName (engine).toStdString()][shift].push_back (result);
                // Which kicks drive a median, on the error stream.
                std::cerr << "  " << pitchEngineName (engine) << " " << shift << ": first 3 ms " << result.attack.first3msDb
                          << " dB (original " << original.attack.first3msDb << "), onset " << result.attack.onsetMs
                          << " ms, tail " << original.kick.tailHz << " Hz, " << result.kick.tailCents << " cents, wander "
                          << result.tailWanderCents << " cents\n";
            }

            for (const auto& tool : tools)
                if (const auto shifted = pitchbench::runTool (tool, source.file, shift, rate, work); shifted.getNumSamples() > 0)
                    results[tool][shift].push_back (resultOf (plain, shifted, resampled, shift, rate));
        }
    }
    return run;
}

/** Every engine shifts the click by every whole semitone of an octave either way. */
pitchbench::ClickResults shiftClicks (const juce::File& work, double rate)
{
    const auto file = work.getChildFile ("click.wav");
    pitchbench::writeWav (file, pitchbench::clickSound (rate), rate);

    pitchbench::ClickResults results;
    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
        for (int shift = -clickShiftRange; shift <= clickShiftRange; ++shift)
        {
            const auto out = pitchbench::renderLayer (file, engine, shift, rate);
            const auto* samples = out.getReadPointer (0);
            const auto loudestAt = (int) (std::max_element (samples, samples + out.getNumSamples(),
                                                            [] (float a, float b) { return std::abs (a) < std::abs (b); })
                                          - samples);
            const auto loudest = std::abs (samples[loudestAt]);
            const auto expected = pitchbench::clickLevel * quality::resampledImpulsePeak (pitchRatio (shift));
            results[pitchEngineName (engine).toStdString()][shift] = { 1000.0 * loudestAt / rate - pitchbench::clickAtMs,
                                                                       20.0 * std::log10 (loudest / expected) };
        }
    return results;
}

int usage (bool asked)
{
    std::cout << "Usage: thudcraft_pitch_quality_bench [--rate HZ] [FOLDER...]\n"
                 "Shifts generated kicks, and every audio file in the folders, through each pitch engine\n"
                 "(and the rubberband, soundstretch and sox tools when installed) at the rate (44100 by\n"
                 "default) and prints the medians, then where each engine puts a click.\n";
    return asked ? 0 : 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray folders;
    double rate = 44100.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rate" && i + 1 < argc)
            rate = juce::String (argv[++i]).getDoubleValue();
        else if (arg[0] == '-')
            return usage (arg == "--help");
        else
            folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (arg).getFullPathName());
    }
    if (rate < 8000.0 || rate > 384000.0)
        return usage (false);

    const auto work = juce::File::createTempFile ("thudcraft-quality");
    work.createDirectory();
    const auto sources = collectSources (work, folders, rate);
    const auto tools = pitchbench::availableTools();

    std::vector<std::string> engines;
    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
        engines.push_back (pitchEngineName (engine).toStdString());
    auto order = engines;
    order.insert (order.end(), tools.begin(), tools.end());

    const auto run = shiftKicks (sources, tools, work, rate);
    pitchbench::printKickTable (run.results, order, sources.size(), rate, run.unshiftedWanderCents);
    pitchbench::printClickTable (shiftClicks (work, rate), engines, rate);
    work.deleteRecursively();
    return 0;
}
