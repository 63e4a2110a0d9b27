#include "FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace FileReplacement
{
namespace
{
constexpr int leftoverAgeHours = 1;

/** A file descriptor that is closed when it goes out of scope, unless closed (and checked) first. */
class Descriptor
{
public:
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    [[nodiscard]] int get() const noexcept { return fd; }

    /** Closes the file; false when the close reports an error (NFS and some full disks report
        the failed write only here). */
    bool close()
    {
        const auto result = ::close (fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

juce::File partialFileFor (const juce::File& target)
{
    const auto name = "." + target.getFileName() + "." + juce::String ((int) ::getpid()) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + partialExtension;
    return target.getSiblingFile (name);
}

bool writeAll (int fd, const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes += written;
        numBytes -= (size_t) written;
    }

    return true;
}

/** The permissions a new file gets: the old target's, or the usual ones less the umask. */
mode_t modeFor (const juce::File& target)
{
    struct stat info;
    return ::stat (target.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0666;
}

bool writePartial (const juce::File& partial, mode_t mode, const void* data, size_t numBytes)
{
    Descriptor fd (::open (partial.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));

    if (fd.get() < 0)
        return false;

    struct stat info;

    return writeAll (fd.get(), data, numBytes) && ::fsync (fd.get()) == 0 && ::fstat (fd.get(), &info) == 0
           && (size_t) info.st_size == numBytes && fd.close();
}

/** The process id a partial file of ours names, or 0 when the name is not one of ours. */
int ownerOf (const juce::String& fileName)
{
    if (!fileName.startsWithChar ('.') || !fileName.endsWith (partialExtension))
        return 0;

    const auto stem = fileName.dropLastCharacters ((int) std::strlen (partialExtension));
    const auto tag = stem.fromLastOccurrenceOf (".", false, false);
    const auto pid = tag.upToFirstOccurrenceOf ("-", false, false);

    return tag.containsChar ('-') && pid.containsOnly ("0123456789") && pid.isNotEmpty() ? pid.getIntValue() : 0;
}

bool isJuceTemporary (const juce::String& fileName)
{
    const auto stem = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
    const auto hex = stem.fromLastOccurrenceOf ("_temp", false, false);

    // JUCE names them with the hex digits of a random int: six or more of them, so that a user's
    // own "Kick_temp2.wav" is never taken for one.
    return stem.contains ("_temp") && hex.length() >= 6 && hex.length() <= 8 && hex.containsOnly ("0123456789abcdef");
}

bool processHasEnded (int pid)
{
    return ::kill (pid, 0) != 0 && errno == ESRCH;
}

bool isOld (const juce::File& file)
{
    return juce::Time::getCurrentTime() - file.getLastModificationTime() > juce::RelativeTime::hours (leftoverAgeHours);
}

bool isLeftover (const juce::File& file)
{
    const auto name = file.getFileName();

    if (const auto pid = ownerOf (name); pid > 0)
        return processHasEnded (pid) || isOld (file);

    return isJuceTemporary (name) && isOld (file);
}

/** Creates a folder and its parents. JUCE's createDirectory fails when another thread or process
    makes one of them between its check and its mkdir: that one is there, so try again. */
bool folderExistsOrIsCreated (const juce::File& folder)
{
    for (int attempt = 0; attempt < 4; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;

    return false;
}
} // namespace

bool replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || !folderExistsOrIsCreated (target.getParentDirectory()))
        return false;

    const auto partial = partialFileFor (target);

    if (writePartial (partial, modeFor (target), data, numBytes)
        && ::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    partial.deleteFile();
    return false;
}

bool replaceWithData (const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceWithData (target, data.getData(), data.getSize());
}

std::optional<juce::MemoryBlock> encodeWav (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return std::nullopt;

    stream.release(); // the writer owns it now

    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return std::nullopt;

    writer.reset(); // writes the final header sizes into the block
    return bytes;
}

bool replaceWithWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    const auto bytes = encodeWav (audio, sampleRate, bitsPerSample);
    return bytes.has_value() && replaceWithData (target, *bytes);
}

bool isPartialFile (const juce::File& file)
{
    const auto name = file.getFileName();
    return ownerOf (name) > 0 || isJuceTemporary (name);
}

int removeLeftovers (const juce::File& folder, int maxDepth)
{
    if (!folder.isDirectory() || folder.isSymbolicLink())
        return 0;

    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();

        if (entry.isDirectory())
        {
            if (maxDepth > 0)
                removed += removeLeftovers (file, maxDepth - 1);
        }
        else if (isLeftover (file) && file.deleteFile())
            ++removed;
    }

    return removed;
}
} // namespace FileReplacement
