/*
 * Lowers the process's soft file-size limit on construction and puts back the saved limit and
 * signal handler on destruction.
 */
#include "FileSizeLimit.h"

#include <csignal>

namespace test
{
FileSizeLimit::FileSizeLimit (rlim_t maxBytes)
{
    // Ignored before the limit drops, because the signal's default action ends the process.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = maxBytes;
    setrlimit (RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
}
} // namespace test
