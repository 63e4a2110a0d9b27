/*
 * Runs the render command on the process's own arguments, with stdout and stderr wrapped as JUCE
 * streams, and returns its status as the exit code.
 */
#include <cstdio>

#include <juce_events/juce_events.h>

#include "RenderCommand.h"

namespace
{
/** An output stream onto stdout or stderr, which may be pipes that cannot seek. */
class StdioOutputStream final : public juce::OutputStream
{
public:
    explicit StdioOutputStream (std::FILE* f) : stream (f) {}
    ~StdioOutputStream() override { flush(); }

    void flush() override { std::fflush (stream); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return written; }

    bool write (const void* data, size_t numBytes) override
    {
        written += (juce::int64) numBytes;
        return std::fwrite (data, 1, numBytes, stream) == numBytes;
    }

private:
    std::FILE* stream;
    juce::int64 written = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    // Declared first so that it is destroyed last: JUCE stays up until both streams have flushed
    // in their destructors.
    juce::ScopedJuceInitialiser_GUI juce;

    StdioOutputStream out (stdout);
    StdioOutputStream err (stderr);
    return runRenderCommand (argc, argv, out, err);
}
