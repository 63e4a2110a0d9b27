#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "KickQuality.h"

/** How each pitch engine treats kicks: every engine shifts every kick by each shift through one
    layer of the processor, and the medians over the kicks of the measures in KickQuality.h are
    printed as a table. The kicks are the generated ones and every WAV, AIFF, FLAC or Ogg file in
    the folders given on the command line. When the command-line tools `rubberband` (its R2
    real-time and R3 engines), `soundstretch` and `sox` (plain resampling: the pitch exact, the
    length not kept) are on the PATH, they shift the same files beside the engines.

        thudcraft_pitch_quality_bench [FOLDER...]                                                  */
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 128;
const std::vector<double> shifts{ -12.0, -5.0, 7.0, 12.0 };

struct Source
{
    std::string name;
    juce::File file; // a WAV at the render rate
};

struct Row
{
    std::vector<double> peakDb, riseMs, smearMs, preEchoDb, onsetMs, lengthRatio, tailCents;

    void add (const quality::Change& c)
    {
        peakDb.push_back (c.peakDb);
        riseMs.push_back (c.riseMs);
        smearMs.push_back (c.smearMs);
        preEchoDb.push_back (c.preEchoDb);
        onsetMs.push_back (c.onsetShiftMs);
        lengthRatio.push_back (c.lengthRatio);
        tailCents.push_back (std::abs (c.tailCents));
    }
};

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

juce::AudioBuffer<float> readFile (const juce::File& file, double& fileRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    fileRate = reader->sampleRate;
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double fileRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), fileRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** One channel of a sound at the render rate, resampled by JUCE's Lagrange interpolator when
    its file has another rate; 50 ms of silence before it, so that pre-echo has room. */
juce::AudioBuffer<float> asRenderSource (const juce::AudioBuffer<float>& audio, double fileRate)
{
    const auto lead = (int) (0.05 * rate);
    const auto ratio = fileRate / rate;
    const auto frames = (int) std::floor (audio.getNumSamples() / ratio);
    juce::AudioBuffer<float> out (2, lead + frames);
    out.clear();
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, audio.getReadPointer (0), out.getWritePointer (0, lead), frames);
    out.copyFrom (1, 0, out, 0, 0, out.getNumSamples());
    return out;
}

std::vector<Source> collectSources (const juce::File& work, const juce::StringArray& folders)
{
    std::vector<Source> sources;
    for (const auto& shape : quality::generatedKicks())
    {
        const auto file = work.getChildFile (juce::String ("generated ") + shape.name + ".wav");
        writeWav (file, quality::generateKick (shape, rate), rate);
        sources.push_back ({ std::string ("generated ") + shape.name, file });
    }

    for (const auto& folder : folders)
        for (const auto& found :
             juce::File (folder).findChildFiles (juce::File::findFiles, true, "*.wav;*.aif;*.aiff;*.flac;*.ogg"))
        {
            double fileRate = 0.0;
            const auto audio = readFile (found, fileRate);
            if (audio.getNumSamples() == 0)
                continue;
            const auto file = work.getChildFile ("source" + juce::String ((int) sources.size()) + ".wav");
            writeWav (file, asRenderSource (audio, fileRate), rate);
            sources.push_back ({ found.getFileName().toStdString(), file });
        }
    return sources;
}

quality::KickMeasures measureChannel (const juce::AudioBuffer<float>& audio, double expectedTailHz = 0.0)
{
    return quality::measure (audio.getReadPointer (0), audio.getNumSamples(), rate, expectedTailHz);
}

/** Where the tail of a sound measured as original should lie after a shift. */
double shiftedTailHz (const quality::KickMeasures& original, double semitones)
{
    return original.tailHz * std::exp2 (semitones / 12.0);
}

/** The sound of one layer holding the source, shifted through an engine (0 semitones plays it
    as it is). */
juce::AudioBuffer<float> renderLayer (const Source& source, int engine, double semitones)
{
    ThudcraftAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    auto& layer = processor.layer (0);
    if (!layer.loadSample (source.file, processor.formatManager))
        throw std::runtime_error ("cannot load " + source.name);
    layer.params.keyTrack = false;
    layer.params.pitchEngine = engine;
    layer.params.pitch = (float) semitones;
    layer.params.envelope.releaseMs = 2000.0f;
    return KickRenderer (processor, blockSize).renderNote (60);
}

/** A command-line tool's shift of the source, or nothing when the tool is missing or fails. */
juce::AudioBuffer<float> runTool (const std::string& tool, const Source& source, double semitones, const juce::File& work)
{
    const auto out = work.getChildFile ("tool-output.wav");
    out.deleteFile();
    const auto in = source.file.getFullPathName();
    const auto ratio = std::exp2 (semitones / 12.0);
    juce::StringArray args;
    if (tool == "rubberband R2 real-time")
        args = { "rubberband", "--realtime", "--pitch", juce::String (semitones), in, out.getFullPathName() };
    else if (tool == "rubberband R3")
        args = { "rubberband", "--fine", "--pitch", juce::String (semitones), in, out.getFullPathName() };
    else if (tool == "soundstretch")
        args = { "soundstretch", in, out.getFullPathName(), "-pitch=" + juce::String (semitones) };
    else
        args = { "sox", in, out.getFullPathName(), "speed", juce::String (ratio, 6), "rate", juce::String ((int) rate) };

    juce::ChildProcess process;
    if (!process.start (args, 0) || !process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
        return {};
    double fileRate = 0.0;
    return readFile (out, fileRate);
}

bool onPath (const char* program)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray{ "sh", "-c", juce::String ("command -v ") + program }, 0)
           && which.waitForProcessToFinish (10000) && which.getExitCode() == 0;
}

void printTable (const std::map<std::string, std::map<double, Row>>& rows, const std::vector<std::string>& order, size_t count)
{
    std::cout << "\nMedians over " << count
              << " kicks (rise and smear of the shifted sound; pre-echo: the 30 ms before the onset against "
                 "the 30 ms after; tail: |cents| of the strongest peak 150-400 ms after the onset, within a semitone of where the shift puts it)\n\n";
    std::cout
        << "| engine | shift | peak change dB | rise ms | smear ms | pre-echo dB | onset ms | length kept | tail error cents |\n";
    std::cout << "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    std::cout << std::fixed;
    for (const auto& name : order)
    {
        const auto found = rows.find (name);
        if (found == rows.end())
            continue;
        for (const auto& [shift, row] : found->second)
            std::cout << "| " << name << " | " << std::showpos << std::setprecision (0) << shift << std::noshowpos << " | "
                      << std::setprecision (1) << median (row.peakDb) << " | " << median (row.riseMs) << " | "
                      << median (row.smearMs) << " | " << std::setprecision (0) << median (row.preEchoDb) << " | "
                      << std::setprecision (1) << median (row.onsetMs) << " | " << std::setprecision (2)
                      << median (row.lengthRatio) << " | " << std::setprecision (1) << median (row.tailCents) << " |\n";
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray folders;
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i][0] == '-')
        {
            std::cout << "Usage: thudcraft_pitch_quality_bench [FOLDER...]\n"
                         "Shifts generated kicks, and every audio file in the folders, through each pitch engine\n"
                         "(and the rubberband, soundstretch and sox tools when installed) and prints the medians.\n";
            return argv[i] == std::string ("--help") ? 0 : 2;
        }
        folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]).getFullPathName());
    }

    const auto work = juce::File::createTempFile ("thudcraft-quality");
    work.createDirectory();
    const auto sources = collectSources (work, folders);

    std::map<std::string, std::map<double, Row>> rows;
    std::vector<std::string> order;
    for (int engine = 0; engine < numPitchEngineTypes; ++engine)
        order.push_back (pitchEngineName (engine).toStdString());

    std::vector<std::string> tools;
    if (onPath ("rubberband"))
        tools.insert (tools.end(), { "rubberband R2 real-time", "rubberband R3" });
    if (onPath ("soundstretch"))
        tools.push_back ("soundstretch");
    if (onPath ("sox"))
        tools.push_back ("sox");
    order.insert (order.end(), tools.begin(), tools.end());

    for (const auto& source : sources)
    {
        std::cerr << "shifting " << source.name << "\n";
        const auto original = measureChannel (renderLayer (source, defaultPitchEngineType, 0.0));
        double fileRate = 0.0;
        const auto plain = measureChannel (readFile (source.file, fileRate));

        for (const auto shift : shifts)
        {
            for (int engine = 0; engine < numPitchEngineTypes; ++engine)
            {
                const auto change = quality::compare (
                    original, measureChannel (renderLayer (source, engine, shift), shiftedTailHz (original, shift)), shift);
                rows[pitchEngineName (engine).toStdString()][shift].add (change);
                // Which kicks drive a median: every engine's tail error per kick, on the error stream.
                std::cerr << "  " << pitchEngineName (engine) << " " << shift << ": tail " << original.tailHz << " Hz, "
                          << change.tailCents << " cents\n";
            }

            for (const auto& tool : tools)
                if (const auto shifted = runTool (tool, source, shift, work); shifted.getNumSamples() > 0)
                    rows[tool][shift].add (
                        quality::compare (plain, measureChannel (shifted, shiftedTailHz (plain, shift)), shift));
        }
    }

    printTable (rows, order, sources.size());
    work.deleteRecursively();
    return 0;
}
