#pragma once

#include <sys/resource.h>

/** Makes every write of this process beyond maxBytes of a file fail, as a full disk does, for as
    long as it lives: the file-size limit with its signal ignored, so the write returns an error.
    Root is held to it too, unlike file permissions. */
namespace test
{
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t maxBytes);
    ~FileSizeLimit();

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler) (int) = nullptr;
};
} // namespace test
