/*
 * Turns a command line into an offline render: the arguments become Options, the preset is loaded
 * into a processor, and that is rendered to WAV files or analysed to a line of JSON. Helpers hand
 * errors back as text, empty meaning none, and runRenderCommand prints them and picks the exit
 * status. Its order matters: paths and the MIDI file are checked before the processor is built,
 * the preset is loaded before the processor is prepared, and outputs are compared with the samples
 * once the layers name them. Every refusal for bad input comes before the first output file is
 * written.
 */
#include "RenderCommand.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "../engine/KickAnalysis.h"
#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../files/FileReplacement.h"
#include "../files/NumberText.h"
#include "../files/SettingsFiles.h"
#include "../library/KickExport.h"
#include "../library/StarterKit.h"
#include "../state/GuardedXmlParser.h"
#include "../state/PresetFiles.h"
#include "../state/StateDocument.h"
#include "MidiFileEvents.h"

namespace
{
constexpr int exitSuccess = 0;
// Some files may have been written with this status, whereas exitBadInput means that no render to
// a file was begun.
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
    "                        [--library DIR] [--allow-missing] --out FILE_OR_FOLDER\n"
    "       thudcraft-render PRESET.tcpreset [--note N] [--block N] [--rate R] [--library DIR] --analyze [--out FILE]\n"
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
    "  --out PATH     the output file (one note) or folder (a range); never one of the preset's own inputs\n"
    "  --allow-missing  render even when a layer's sample is not found (that layer stays silent)\n"
    "  --analyze      print the note's analysis as one line of JSON: the fundamental of its tail\n"
    "                 (\"fundamental_hz\", \"note\" with C3 = 60, \"cents\"; null when it has none),\n"
    "                 \"peak_dbfs\" and \"length_ms\" (to -60 dB of the peak); --out is then optional\n"
    "  --starter-kit DIR  write the starter kit (samples, presets, previews) into the library folder DIR,\n"
    "                     keeping every file that exists\n"
    "  --help         show this text\n"
    "Exit status: 0 when every file was written, 1 when a file could not be written (each is named),\n"
    "2 for bad input, a missing sample among it.\n";

/** What the command line asks for. */
struct Options
{
    // Paths as typed, resolved later against the working directory. Empty means not given, so an
    // empty value for --out counts as no output.
    juce::String preset, out, library, midi;
    int blockSize = renderBlockSize;
    // Both ends are the same note unless a range was read.
    int firstNote = defaultNote;
    int lastNote = defaultNote;
    // Tells --note 60 from the default 60, which the values alone cannot; the clash with --midi
    // depends on it.
    bool noteGiven = false;
    // Decides whether the output is a folder. It is set for "60-60" too, which writes one export
    // file into a folder.
    bool range = false;
    double rate = defaultRate;
    bool help = false;
    bool allowMissing = false;
    bool analyze = false;
};

/** An optional sign and digits only, within the int range. */
std::optional<int> parseStrictInt (const juce::String& text)
{
    // Takes off one sign only, so "+-5" leaves "-5" and fails the digit test below.
    const auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;

    // Nine digits reach at most 999999999, which fits an int, so the conversion cannot overflow.
    // Longer text is refused even when leading zeros make its value small.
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
    // Limits the characters, not their order: it admits "4.41e4" but keeps out words such as "nan"
    // and "inf" before the conversion.
    if (text.isEmpty() || !text.containsOnly ("0123456789.+-eE"))
        return std::nullopt;

    const auto rate = NumberText::toDouble (text);
    // A value that is not a number fails both comparisons, so it is refused along with zero,
    // negative rates and those above the limit.
    return rate > 0.0 && rate <= maxRate ? std::optional<double> (rate) : std::nullopt;
}

/** Reads "A-B" into the options; an error message, or empty. */
juce::String parseRange (const juce::String& text, Options& options)
{
    // Splits at the first dash: "36-48" gives 36 and 48, while "-5-10" gives an empty first part
    // and is refused, as is "36--48", whose second part is -48.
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
        // A second note option is an error, unlike a repeated --rate, --block, --midi, --library
        // or --out, where the last value wins.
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

// Has to list the same names as parseOption: an option handled there but absent here is reported
// as unknown before parseOption sees it.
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
            // Stops reading at once, so help needs no preset and later arguments are not checked.
            // A mistake in an earlier argument is still reported first, and a --help standing
            // where an option expects its value is taken as that value.
            options.help = true;
            return {};
        }

        if (arg == "--allow-missing" || arg == "--analyze")
        {
            (arg == "--analyze" ? options.analyze : options.allowMissing) = true;
            continue;
        }

        // A lone "-" is not an option and is taken as the preset's path.
        if (arg.startsWith ("-") && arg.length() > 1)
        {
            if (!takesValue (arg))
                return "unknown option " + arg;

            if (i + 1 >= args.size())
                return arg + " needs a value";

            // Steps past the value here, so a value may itself start with a dash: "--note -1"
            // reaches parseNote and is refused as a note, not as an unknown option.
            if (const auto error = parseOption (arg, args[++i], options); error.isNotEmpty())
                return error;
        }
        else if (options.preset.isNotEmpty())
            return "more than one preset given: " + arg;
        else
            options.preset = arg;
    }

    // These checks wait for the end of the loop because they concern combinations, which must not
    // depend on the order of the arguments.
    if (options.preset.isEmpty())
        return "no preset given";

    if (options.midi.isNotEmpty() && options.noteGiven)
        return "give either --midi or --note/--notes";

    if (options.analyze && (options.range || options.midi.isNotEmpty()))
        return "--analyze takes one note (--note N), not --notes or --midi";

    // An analysis prints its result, so it alone can do without an output path.
    return options.out.isEmpty() && !options.analyze ? juce::String ("no output given (--out)") : juce::String();
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** The character itself when it is shown, otherwise its code as "\xNN". */
juce::String visibleCharacter (juce::juce_wchar c, bool shown)
{
    // A line break, code 10, becomes "\x0a"; the padding keeps small codes at two digits.
    return shown ? juce::String::charToString (c) : "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2);
}

/** The text with its control characters written as "\xNN", so that a name from a preset or the
    command line (a line break in a stored sample path, say) can neither split a message nor
    forge another. */
juce::String withVisibleControls (const juce::String& text)
{
    juce::String visible;

    // Characters beyond ASCII stay as they are, since this text is already decoded;
    // withVisibleBytes escapes them because its bytes may not form characters at all.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        visible << visibleCharacter (*p, *p >= 0x20 && *p != 0x7f);

    return visible;
}

/** The bytes with everything but printable ASCII written as "\xNN". */
juce::String withVisibleBytes (const char* bytes)
{
    juce::String visible;

    // Read as unsigned, so that byte 255 becomes "\xff"; as a signed char it would be negative and
    // widen to a longer hex number.
    for (auto p = reinterpret_cast<const unsigned char*> (bytes); *p != 0; ++p)
        visible << visibleCharacter (*p, *p >= 0x20 && *p < 0x7f);

    return visible;
}

/** Writes one line to a stream. */
void say (juce::OutputStream& stream, const juce::String& text)
{
    // The line break is added after the escaping, so it is the only one in the message.
    stream << "thudcraft-render: " << withVisibleControls (text) << "\n";
    stream.flush();
}

/** The preset's document, read once through the guarded parser; nullptr with an error message
    when it cannot be rendered. */
std::unique_ptr<juce::XmlElement> readPreset (const juce::File& preset, juce::String& error)
{
    if (!preset.existsAsFile())
    {
        error = "preset not found: " + preset.getFullPathName();
        return nullptr;
    }

    auto root = GuardedXmlParser::parseFile (preset);

    // Well-formed XML with another root element is refused as well.
    if (root == nullptr || !root->hasTagName (StateDocument::rootTag))
    {
        error = "not a readable Thudcraft preset: " + preset.getFullPathName();
        return nullptr;
    }

    return root;
}

/** An error message when the output cannot be used, or empty. Never creates anything. */
juce::String checkOutput (const Options& options, const juce::File& out, const juce::File& preset)
{
    // Needs only the paths, so it can run before the processor exists. The samples are not known
    // yet; checkOutputsAgainstInputs covers them after loading.
    if (out == preset)
        return "the output would replace the preset itself: " + out.getFullPathName();

    // The parent has to exist because render creates at most the range's own folder, not the
    // folders above it.
    if (!out.getParentDirectory().isDirectory())
        return "output folder does not exist: " + out.getParentDirectory().getFullPathName();

    // A folder that does not exist yet passes here, since render creates it.
    if (options.range)
        return out.existsAsFile() ? "output for a range of notes must be a folder: " + out.getFullPathName() : juce::String();

    return out.isDirectory() ? "output for one note must be a file, not a folder: " + out.getFullPathName() : juce::String();
}

/** The files the command writes: the output file, or one export file per note in the folder. */
juce::Array<juce::File> outputFiles (const Options& options, const juce::File& out)
{
    if (!options.range)
        return { out };

    juce::Array<juce::File> files;

    // Ascending order is relied on by render, which counts the note up alongside this list.
    for (int note = options.firstNote; note <= options.lastNote; ++note)
        files.add (out.getChildFile (KickExport::exportFileName (note)));

    return files;
}

/** The files the render reads: the preset, the MIDI file and every layer's sample. */
juce::Array<juce::File> inputFiles (const juce::File& preset, const juce::String& midi, ThudcraftAudioProcessor& processor)
{
    juce::Array<juce::File> files{ preset };

    if (midi.isNotEmpty())
        files.add (resolve (midi));

    // Layers without a file are skipped, as an empty path names nothing to protect.
    for (int index = 0; index < Layer::numLayers; ++index)
        if (const auto sample = processor.layer (index).getFile(); sample.isNotEmpty())
            files.add (juce::File (sample));

    return files;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // The path comparison works for files that do not exist yet. The file system is asked as well,
    // so that a link to an input under another name counts as the same file. With the error code
    // passed in, a missing file gives false instead of an exception.
    std::error_code error;
    return a == b || std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

/** An error message when an output would replace one of the inputs, or empty. */
juce::String checkOutputsAgainstInputs (const juce::Array<juce::File>& outputs, const juce::Array<juce::File>& inputs)
{
    // Every note's file of a range is compared, so a single clash refuses the whole command before
    // anything is rendered.
    for (const auto& output : outputs)
        for (const auto& input : inputs)
            if (isSameFile (output, input))
                return "the output would replace a file the preset reads: " + output.getFullPathName();

    return {};
}

/** The layers whose stored sample was not found, one message each. */
juce::StringArray missingSamples (ThudcraftAudioProcessor& processor)
{
    juce::StringArray messages;

    for (int index = 0; index < Layer::numLayers; ++index)
        if (const auto& missing = processor.layer (index).missingSample; missing.isNotEmpty())
            messages.add ("sample of layer " + Layer::nameForIndex (index) + " not found: " + missing);

    return messages;
}

/** Renders every output file; the ones that could not be written. */
juce::Array<juce::File> render (ThudcraftAudioProcessor& processor, const Options& options, const juce::File& out,
                                const std::optional<MidiFileEvents::Sequence>& sequence)
{
    KickRenderer renderer (processor, options.blockSize);
    juce::Array<juce::File> failed;

    if (sequence.has_value())
    {
        // With a last note-off at sample 100000 and a rate of 44100 Hz, the tail adds 88200
        // samples and the render is 188200 long.
        const auto length = sequence->lastNoteOffSample + (int) std::lround (midiTailSeconds * options.rate);

        if (!renderer.renderSequenceToFile (out, sequence->events, length))
            failed.add (out);

        return failed;
    }

    // The folder is made only now, after all checks, so refused input leaves no empty folder
    // behind. If it cannot be made, every file of the range counts as failed and the caller names
    // each one.
    if (options.range && !out.isDirectory() && !out.createDirectory().wasOk())
        return outputFiles (options, out);

    auto note = options.firstNote;

    // The note advances whether or not the file was written, so numbers and file names stay in
    // step, and one failure does not stop the remaining notes.
    for (const auto& file : outputFiles (options, out))
        if (!renderer.renderNoteToFile (file, note++))
            failed.add (file);

    return failed;
}
} // namespace

int writeStarterKit (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err)
{
    // The count includes --starter-kit itself. An empty folder name is refused because it would
    // resolve to the working directory.
    if (args.size() != 2 || args[1].isEmpty())
    {
        say (err, "--starter-kit needs one library folder and nothing else (see --help)");
        return exitBadInput;
    }

    const auto report = StarterKit::writeKit (resolve (args[1]));
    // Any failure sends the report to the error stream, leaving the output stream empty.
    if (report.failures() > 0)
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
    // With no arguments this index gives an empty string, and parsing then answers "no preset
    // given". The option is recognised only in first place; parseArguments treats it as unknown.
    if (args[0] == "--starter-kit")
        return writeStarterKit (args, out, err);

    Options options;

    if (const auto error = parseArguments (args, options); error.isNotEmpty())
    {
        say (err, error + " (see --help)");
        return exitBadInput;
    }

    // Has to come before the preset is resolved, because a request for help may have left it
    // empty.
    if (options.help)
    {
        out << usage;
        out.flush();
        return exitSuccess;
    }

    const auto preset = resolve (options.preset);
    // Without --out this is the working directory, not an empty file, so the uses below first test
    // options.out or follow a path that requires it.
    const auto output = resolve (options.out);
    const auto library = options.library.isEmpty() ? juce::File() : resolve (options.library);

    juce::String error;
    // A failure sets error, and each later check runs only while it is empty, so the first problem
    // found is the one reported.
    const auto document = readPreset (preset, error);

    if (error.isEmpty() && options.library.isNotEmpty() && !library.isDirectory())
        error = "library folder not found: " + library.getFullPathName();

    if (error.isEmpty() && options.out.isNotEmpty())
        error = checkOutput (options, output, preset);

    if (error.isNotEmpty())
    {
        say (err, error);
        return exitBadInput;
    }

    std::optional<MidiFileEvents::Sequence> sequence;

    if (options.midi.isNotEmpty())
    {
        // Event times come back as sample positions, so the rate has to be the one the processor
        // is prepared with below.
        sequence = MidiFileEvents::read (resolve (options.midi), options.rate, error);

        if (!sequence.has_value())
        {
            say (err, error);
            return exitBadInput;
        }
    }

    // Prepared once the kick is loaded, with only the engines and effects it plays: preparing
    // every pitch engine of every voice would take longer than most renders.
    ThudcraftAudioProcessor processor;
    processor.renderOnlyOffline();

    ProcessorState::SessionPart session;
    // Set before the document is loaded, because sample paths stored relative to the library need
    // it. A folder on the command line takes the place of the linked one.
    session.libraryPath = options.library.isNotEmpty() ? library.getFullPathName() : SettingsFiles::readLibraryPath();
    PresetFiles (processor, session).loadDocument (document.get(), preset);
    // No inputs and two outputs, for the stereo files.
    processor.setPlayConfigDetails (0, 2, options.rate, options.blockSize);
    processor.prepareToPlay (options.rate, options.blockSize);

    if (const auto missing = missingSamples (processor); !missing.isEmpty())
    {
        // Names every missing sample before giving up, so one run shows them all. With
        // --allow-missing the same messages are warnings and the render goes on.
        for (const auto& message : missing)
            say (err, (options.allowMissing ? "warning: " : "") + message);

        if (!options.allowMissing)
        {
            say (err, "nothing rendered; give --library, or --allow-missing to render without the missing layers");
            return exitBadInput;
        }
    }

    if (options.out.isNotEmpty())
    {
        // Has to follow the loading, since the layers supply the sample paths that must not be
        // overwritten.
        if (error = checkOutputsAgainstInputs (outputFiles (options, output), inputFiles (preset, options.midi, processor));
            error.isNotEmpty())
        {
            say (err, error);
            return exitBadInput;
        }
    }

    if (options.analyze)
    {
        KickRenderer renderer (processor, options.blockSize);
        const auto sound = renderer.renderNote (options.firstNote);
        // The analysis gets the renderer's own rate, because hertz and milliseconds come out right
        // only at the rate the sound was made with.
        out << KickAnalysis::analyse (sound, renderer.renderRate()).toJson() << "\n";
        out.flush();

        // With an output path the command goes on and renders the same note again, this time into
        // the file.
        if (options.out.isEmpty())
            return exitSuccess;
    }

    // Gets the folder the files land in: the output itself for a range, its parent for a single
    // file.
    FileReplacement::removeLeftovers (options.range ? output : output.getParentDirectory(), 0);
    const auto failed = render (processor, options, output, sequence);

    for (const auto& file : failed)
        say (err, "could not write " + file.getFullPathName());

    // One failed file is enough for the failure status, even when the others were written.
    return failed.isEmpty() ? exitSuccess : exitRenderFailed;
}

std::optional<juce::StringArray> commandLineArguments (int argc, const char* const* argv, juce::String& error)
{
    juce::StringArray args;

    // Starts at 1 to pass over the program's name, so the number in the error message is the
    // argument's position as typed.
    for (int i = 1; i < argc; ++i)
    {
        // Checked on the raw bytes, before a string is made from them as UTF-8. The length limit
        // is as large as it can be, so the check runs to the terminating zero.
        if (!juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            error = "argument " + juce::String (i) + " is not UTF-8 text: \"" + withVisibleBytes (argv[i]) + "\"";
            return std::nullopt;
        }

        args.add (juce::CharPointer_UTF8 (argv[i]));
    }

    return args;
}

// Only converts the arguments; the overload taking a StringArray does the work and also accepts an
// empty list.
int runRenderCommand (int argc, const char* const* argv, juce::OutputStream& out, juce::OutputStream& err)
{
    juce::String error;
    const auto args = commandLineArguments (argc, argv, error);

    if (!args.has_value())
    {
        say (err, error);
        return exitBadInput;
    }

    return runRenderCommand (*args, out, err);
}
