#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** The thudcraft-render command: renders a preset headless into WAV files.

    thudcraft-render PRESET.tcpreset [--note N | --notes A-B | --midi FILE.mid] [--block N] [--rate R]
                     [--library DIR] [--allow-missing] --out FILE_OR_FOLDER
    thudcraft-render PRESET.tcpreset [--note N] [--block N] [--rate R] [--library DIR] --analyze [--out FILE]

    One note (60 unless given) is written to FILE; a range of notes is written into FOLDER, one
    export file per note; a MIDI file is rendered into FILE through host blocks of N samples.
    With --analyze, the note's KickAnalysis goes to out as one line of JSON before anything is
    written. args are the arguments after the program name. Messages go to err (one line each), help to
    out. Returns 0 when every file was written, 1 when any could not be (each is named), 2 on bad
    input: a preset that cannot be read, an output that would replace one of the render's inputs,
    or a layer whose sample is not found (unless --allow-missing).
*/
int runRenderCommand (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err);

/** The program's arguments after its name (argv[0]) as text; nothing, with an error naming the
    first argument that is not valid UTF-8 (a file name from a Latin-1 file system, say), when one
    is not. JUCE's strings take their bytes on trust and read past the end of a broken sequence. */
std::optional<juce::StringArray> commandLineArguments (int argc, const char* const* argv, juce::String& error);

/** The command on the program's own arguments: one that is not valid UTF-8 is refused with
    status 2 before any is read. */
int runRenderCommand (int argc, const char* const* argv, juce::OutputStream& out, juce::OutputStream& err);
