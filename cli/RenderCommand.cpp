#include "RenderCommand.h"

#include <cmath>
#include <optional>

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickExport.h"
#include "../library/StarterKit.h"
#include "../state/PresetFiles.h"
#include "../state/StateDocument.h"
#include "MidiFileEvents.h"

namespace
{
constexpr int exitSuccess = 0;
constexpr int exitRenderFailed = 1;
constexpr int exitBadInput = 2;
constexpr double defaultRate = 44100.0;
constexpr double maxRate = 768000.0;
constexpr int renderBlockSize = KickRenderer::defaultBlockSamples;
constexpr int defaultNote = 60;
constexpr int highestNote = 127;
constexpr int maxBlockSize = 4096;
constexpr double midiTailSeconds = 2.0;

constexpr const char* usage =
    "Usage: thudcraft-render PRESET.tcpreset [--note N | --notes A-B | --midi FILE.mid] [--block N] [--rate R]\n"
    "                        [--library DIR] --out FILE_OR_FOLDER\n"
    "       thudcraft-render --starter-kit DIR\n"
    "Renders a preset offline into 24-bit stereo WAV files.\n"
    "  --note N       render MIDI note N (0..127) into the file FILE (default 60)\n"
    "  --notes A-B    render notes A to B into the folder FOLDER, one export file per note\n"
    "  --midi FILE    render a standard MIDI file (type 0 or 1, its tempo map honoured) into the file\n"
    "                 FILE, until 2 s after its last note-off\n"
    "  --block N      host block size in samples, 1..4096 (default 512)\n"
    "  --rate R       sample rate in Hz (default 44100)\n"
    "  --library DIR  sample library folder for samples stored relative to it\n"
    "                 (default: the linked library)\n"
    "  --out PATH     the output file (one note) or folder (a range)\n"
    "  --starter-kit DIR  write the starter kit (samples, presets, previews) into the library folder DIR,\n"
    "                     keeping every file that exists\n"
    "  --help         show this text\n";

/** What the command line asks for. */
struct Options
{
    juce::String preset, out, library, midi;
    int blockSize = renderBlockSize;
    int firstNote = defaultNote;
    int lastNote = defaultNote;
    bool noteGiven = false;
    bool range = false;
    double rate = defaultRate;
    bool help = false;
};

/** An optional sign and digits only, within the int range. */
std::optional<int> parseStrictInt (const juce::String& text)
{
    const auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 9 || !digits.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getIntValue();
}

std::optional<int> parseNote (const juce::String& text)
{
    const auto note = parseStrictInt (text);
    return note.has_value() && *note >= 0 && *note <= highestNote ? note : std::nullopt;
}

std::optional<double> parseRate (const juce::String& text)
{
    if (text.isEmpty() || !text.containsOnly ("0123456789.+-eE"))
        return std::nullopt;

    const auto rate = text.getDoubleValue();
    return rate > 0.0 && rate <= maxRate ? std::optional<double> (rate) : std::nullopt;
}

/** Reads "A-B" into the options; an error message, or empty. */
juce::String parseRange (const juce::String& text, Options& options)
{
    const auto first = parseNote (text.upToFirstOccurrenceOf ("-", false, false));
    const auto last = parseNote (text.fromFirstOccurrenceOf ("-", false, false));

    if (!text.containsChar ('-') || !first.has_value() || !last.has_value())
        return "--notes needs a range A-B of notes 0..127, got \"" + text + "\"";

    if (*first > *last)
        return "--notes range " + text + " starts above its end";

    options.firstNote = *first;
    options.lastNote = *last;
    options.range = true;
    return {};
}

/** Reads one option with its value; an error message, or empty. */
juce::String parseOption (const juce::String& name, const juce::String& value, Options& options)
{
    if (name == "--note" || name == "--notes")
    {
        if (options.noteGiven)
            return "give only one --note or --notes";

        options.noteGiven = true;

        if (name == "--notes")
            return parseRange (value, options);

        const auto note = parseNote (value);

        if (!note.has_value())
            return "--note needs a note 0..127, got \"" + value + "\"";

        options.firstNote = options.lastNote = *note;
        return {};
    }

    if (name == "--rate")
    {
        const auto rate = parseRate (value);

        if (!rate.has_value())
            return "--rate needs a positive sample rate up to " + juce::String ((int) maxRate) + " Hz, got \"" + value + "\"";

        options.rate = *rate;
        return {};
    }

    if (name == "--block")
    {
        const auto block = parseStrictInt (value);

        if (!block.has_value() || *block < 1 || *block > maxBlockSize)
            return "--block needs a block size of 1.." + juce::String (maxBlockSize) + " samples, got \"" + value + "\"";

        options.blockSize = *block;
        return {};
    }

    if (name == "--midi")
        options.midi = value;
    else if (name == "--library")
        options.library = value;
    else if (name == "--out")
        options.out = value;
    else
        return "unknown option " + name;

    return {};
}

bool takesValue (const juce::String& name)
{
    return name == "--note" || name == "--notes" || name == "--midi" || name == "--block" || name == "--rate"
           || name == "--library" || name == "--out";
}

/** Reads the whole command line; an error message, or empty. */
juce::String parseArguments (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            return {};
        }

        if (arg.startsWith ("-") && arg.length() > 1)
        {
            if (!takesValue (arg))
                return "unknown option " + arg;

            if (i + 1 >= args.size())
                return arg + " needs a value";

            if (const auto error = parseOption (arg, args[++i], options); error.isNotEmpty())
                return error;
        }
        else if (options.preset.isNotEmpty())
            return "more than one preset given: " + arg;
        else
            options.preset = arg;
    }

    if (options.preset.isEmpty())
        return "no preset given";

    if (options.midi.isNotEmpty() && options.noteGiven)
        return "give either --midi or --note/--notes";

    return options.out.isEmpty() ? juce::String ("no output given (--out)") : juce::String();
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Writes one line to a stream. */
void say (juce::OutputStream& stream, const juce::String& text)
{
    stream << "thudcraft-render: " << text << "\n";
    stream.flush();
}

/** An error message when the preset cannot be rendered, or empty. */
juce::String checkPreset (const juce::File& preset)
{
    if (!preset.existsAsFile())
        return "preset not found: " + preset.getFullPathName();

    const auto root = juce::XmlDocument::parse (preset);

    if (root == nullptr || root->getTagName() != StateDocument::rootTag)
        return "not a readable Thudcraft preset: " + preset.getFullPathName();

    return {};
}

/** An error message when the output cannot be used, or empty. Never creates anything. */
juce::String checkOutput (const Options& options, const juce::File& out, const juce::File& preset)
{
    if (out == preset)
        return "the output would replace the preset itself: " + out.getFullPathName();

    if (!out.getParentDirectory().isDirectory())
        return "output folder does not exist: " + out.getParentDirectory().getFullPathName();

    if (options.range)
        return out.existsAsFile() ? "output for a range of notes must be a folder: " + out.getFullPathName() : juce::String();

    return out.isDirectory() ? "output for one note must be a file, not a folder: " + out.getFullPathName() : juce::String();
}

/** Warns about layers whose stored sample could not be loaded. */
void warnAboutMissingSamples (const juce::File& preset, ThudcraftAudioProcessor& processor, juce::OutputStream& err)
{
    const auto root = juce::XmlDocument::parse (preset);

    for (const auto* element : root->getChildIterator())
    {
        if (element->getTagName() != "Layer")
            continue;

        const auto index = element->getIntAttribute ("index", -1);
        const auto stored = element->getStringAttribute ("file");

        if (juce::isPositiveAndBelow (index, Layer::numLayers) && stored.isNotEmpty()
            && processor.layer (index).getFile().isEmpty())
            say (err, "warning: sample of layer " + Layer::nameForIndex (index) + " not found: " + stored);
    }
}

/** Renders the notes; the number of files that could not be written. */
int render (ThudcraftAudioProcessor& processor, const Options& options, const juce::File& out)
{
    KickRenderer renderer (processor, options.blockSize);

    if (!options.range)
        return renderer.renderNoteToFile (out, options.firstNote) ? 0 : 1;

    if (!out.isDirectory() && !out.createDirectory().wasOk())
        return options.lastNote - options.firstNote + 1;

    int failures = 0;

    for (int note = options.firstNote; note <= options.lastNote; ++note)
        if (!renderer.renderNoteToFile (out.getChildFile (KickExport::exportFileName (note)), note))
            ++failures;

    return failures;
}
} // namespace

int writeStarterKit (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err)
{
    if (args.size() != 2 || args[1].isEmpty())
    {
        say (err, "--starter-kit needs one library folder and nothing else (see --help)");
        return exitBadInput;
    }

    const auto report = StarterKit::writeKit (resolve (args[1]));
    if (report.failures > 0)
    {
        say (err, report.describe());
        return exitRenderFailed;
    }

    out << report.describe() << "\n";
    out.flush();
    return exitSuccess;
}

int runRenderCommand (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err)
{
    if (args[0] == "--starter-kit")
        return writeStarterKit (args, out, err);

    Options options;

    if (const auto error = parseArguments (args, options); error.isNotEmpty())
    {
        say (err, error + " (see --help)");
        return exitBadInput;
    }

    if (options.help)
    {
        out << usage;
        out.flush();
        return exitSuccess;
    }

    const auto preset = resolve (options.preset);
    const auto output = resolve (options.out);
    const auto library = options.library.isEmpty() ? juce::File() : resolve (options.library);

    auto error = checkPreset (preset);

    if (error.isEmpty() && options.library.isNotEmpty() && !library.isDirectory())
        error = "library folder not found: " + library.getFullPathName();

    if (error.isEmpty())
        error = checkOutput (options, output, preset);

    if (error.isNotEmpty())
    {
        say (err, error);
        return exitBadInput;
    }

    std::optional<MidiFileEvents::Sequence> sequence;

    if (options.midi.isNotEmpty())
    {
        sequence = MidiFileEvents::read (resolve (options.midi), options.rate, error);

        if (!sequence.has_value())
        {
            say (err, error);
            return exitBadInput;
        }
    }

    ThudcraftAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, options.rate, options.blockSize);
    processor.prepareToPlay (options.rate, options.blockSize);

    if (options.library.isNotEmpty())
        processor.setLibraryPath (library.getFullPathName());

    PresetFiles presets (processor);
    presets.loadPreset (preset);
    warnAboutMissingSamples (preset, processor, err);

    if (sequence.has_value())
    {
        const auto length = sequence->lastNoteOffSample + (int) std::lround (midiTailSeconds * options.rate);

        if (KickRenderer (processor, options.blockSize).renderSequenceToFile (output, sequence->events, length))
            return exitSuccess;

        say (err, "could not write " + output.getFullPathName());
        return exitRenderFailed;
    }

    if (const auto failures = render (processor, options, output); failures > 0)
    {
        const auto notes = options.lastNote - options.firstNote + 1;
        say (err, "could not write " + juce::String (failures) + " of " + juce::String (notes) + " file(s) to "
                      + output.getFullPathName());
        return exitRenderFailed;
    }

    return exitSuccess;
}
