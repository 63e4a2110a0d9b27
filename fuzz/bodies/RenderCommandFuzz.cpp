/*
 * Runs the render command inside the process on an input cut at its first empty line into argument
 * text and preset bytes. run() clears the output folders, writes the preset and passes the text
 * through the program's own argument reader; confine() then replaces path words and drops costly
 * inputs. After the command, checkResult() looks at the status, the messages and the files left
 * behind. The kick lends only its scratch folder and library, so it is not reset here. makeInput()
 * builds the same layout for the seeds.
 */
#include "RenderCommandFuzz.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzKick.h"
#include "cli/RenderCommand.h"
#include "files/FileReplacement.h"
#include "files/NumberText.h"

namespace RenderCommandFuzz
{
namespace
{
constexpr int maxNotes = 2;
constexpr double maxRate = 96000.0;
constexpr int minBlock = 32;
constexpr const char* separator = "\n\n";

// The paths of one run, all of them inside the kick's scratch folder, library included.
struct Places
{
    juce::File preset, library, out, outFolder, confined;
};

/** The path a word stands for, or a file inside the confined folder for any other word. */
juce::String placeOf (const juce::String& word, const Places& places)
{
    if (word == "@PRESET")
        return places.preset.getFullPathName();
    if (word == "@LIB")
        return places.library.getFullPathName();
    if (word == "@OUT")
        return places.out.getFullPathName();
    if (word == "@OUTDIR")
        return places.outFolder.getFullPathName();

    // Separators are dropped from the word, so "/tmp/a.wav" becomes the single name "tmpa.wav". An
    // empty word turns into "_", as an empty child name would mean the folder itself.
    return places.confined.getChildFile (juce::File::createLegalFileName (word.isEmpty() ? "_" : word)).getFullPathName();
}

bool takesPath (const juce::String& option)
{
    return option == "--out" || option == "--library" || option == "--midi" || option == "--starter-kit";
}

bool takesNumber (const juce::String& option)
{
    return option == "--note" || option == "--notes" || option == "--block" || option == "--rate";
}

/** The arguments with every path confined; empty when the input is one to skip. */
juce::StringArray confine (const juce::StringArray& words, const Places& places)
{
    juce::StringArray args;

    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        const auto previous = i > 0 ? words[i - 1] : juce::String();

        if (word == "--starter-kit")
            return {};

        // 60-61 gives a difference of 1 and passes, 60-62 gives 2 and is skipped. A single note
        // has no text after a hyphen, which reads as 0, so 48 gives -48 and passes.
        if (previous == "--notes"
            && word.fromFirstOccurrenceOf ("-", false, false).getIntValue() - word.getIntValue() >= maxNotes)
            return {};

        // The limits themselves pass. A block size without digits reads as 0 and is skipped with
        // the tiny ones.
        if ((previous == "--rate" && NumberText::toDouble (word) > maxRate)
            || (previous == "--block" && word.getIntValue() < minBlock))
            return {};

        // A word after a path option is a path even if it starts with a hyphen. Any other word is
        // one unless it looks like an option or follows an option that takes a number, so the 48
        // of "--note 48" stays as it is.
        const auto isPath = takesPath (previous) || (!word.startsWith ("-") && !takesNumber (previous));
        args.add (isPath ? placeOf (word, places) : word);
    }

    return args;
}

/** The argument lines' bytes (ending at a line feed, a carriage return before it dropped) as the
    program's own argv, after its name. */
std::vector<std::string> argumentLines (const std::string& text)
{
    std::vector<std::string> lines{ "thudcraft-render" };
    std::size_t start = 0;

    // Less-or-equal keeps the text after the last line feed as a line even when it is empty: "a\n"
    // gives "a" and "", and empty text gives one empty argument. On the last line find() returns
    // npos, which min() turns into the text's size.
    while (start <= text.size())
    {
        const auto end = std::min (text.find ('\n', start), text.size());
        auto line = text.substr (start, end - start);

        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        lines.push_back (line);
        start = end + 1;
    }

    return lines;
}

/** The arguments as the program reads them from its command line; nothing, with its message,
    when it refuses them. */
std::optional<juce::StringArray> commandLineWords (const std::string& text, juce::String& refusal)
{
    const auto lines = argumentLines (text);
    std::vector<const char*> argv;

    // The loop takes references because argv points into the strings of lines; pointers into
    // copies would dangle. A zero byte within a line ends that argument early.
    for (const auto& line : lines)
        argv.push_back (line.c_str());

    return commandLineArguments ((int) argv.size(), argv.data(), refusal);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Whether two blocks hold the same bytes. JUCE's own comparison hands an empty block's null
    data to memcmp. */
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

/** What the run left that it must not have; empty when all is well. */
juce::String checkResult (int status, const juce::String& err, const Places& places, const juce::MemoryBlock& presetBefore)
{
    if (status < 0 || status > 2)
        return "exit status " + juce::String (status);

    for (const auto& line : juce::StringArray::fromLines (err.trimEnd()))
        if (line.isNotEmpty() && !line.startsWith ("thudcraft-render: "))
            return "a message without the program's name: " + line;

    if (!sameBytes (bytesOf (places.preset), presetBefore))
        return "the preset changed";

    // Looks only at files directly inside each folder; a folder that does not exist yields none.
    for (const auto& folder : { places.outFolder, places.out.getParentDirectory(), places.confined })
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (FileReplacement::isPartialFile (file))
                return "a partial file was left: " + file.getFullPathName();

    // 44 bytes are the plain PCM header: 12 for RIFF, 24 for the format chunk and 8 for the start
    // of the data chunk.
    if (status == 0 && places.out.existsAsFile() && places.out.getSize() < 44)
        return "a written file without a WAV header";

    return {};
}
} // namespace

juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size)
{
    const std::string input (reinterpret_cast<const char*> (data), size);
    // Only the first empty line splits, so the preset may hold others. "\r\n\r\n" does not count
    // as one, because its line feeds are not adjacent.
    const auto split = input.find (separator);

    if (split == std::string::npos)
        return {};

    const auto& scratch = kick.getScratch();
    const Places places{ scratch.file ("render/fuzz.tcpreset"), kick.getLibrary(), scratch.file ("render/out/kick.wav"),
                         scratch.file ("render/range"), scratch.file ("render/any") };
    // The scratch folder outlives the input, so files of an earlier run would otherwise be judged
    // as this one's. The range folder is not created again.
    places.out.getParentDirectory().deleteRecursively();
    places.outFolder.deleteRecursively();
    places.confined.deleteRecursively();
    places.out.getParentDirectory().createDirectory();
    places.confined.createDirectory();

    const auto presetBytes = split + 2;

    if (!FuzzScratch::writeBytes (places.preset, data + presetBytes, size - presetBytes))
        return "cannot write the preset";

    juce::String refusal;
    const auto words = commandLineWords (input.substr (0, split), refusal);

    // A refusal is a valid outcome as long as it comes with a message.
    if (!words.has_value())
        return refusal.isEmpty() ? "arguments refused without a message" : juce::String();

    const auto args = confine (*words, places);

    if (args.isEmpty())
        return {};

    // Read before the command runs, since arguments may name the preset as the output too.
    const auto presetBefore = bytesOf (places.preset);
    juce::MemoryOutputStream out, err;
    const auto status = runRenderCommand (args, out, err);
    return checkResult (status, err.toString(), places, presetBefore);
}

juce::MemoryBlock makeInput (const juce::StringArray& args, const juce::String& preset)
{
    // An empty argument between others would itself form the separator and cut the input too
    // early.
    const auto text = args.joinIntoString ("\n") + separator + preset;
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace RenderCommandFuzz
