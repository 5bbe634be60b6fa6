#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test
{
// Sets a limit on the size of the files this process writes while it lives; a write beyond it
// fails with "File too large" instead of ending the process. A write that stops there is what a
// full disk does to a save, and it works whoever runs the tests.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        const rlimit limit{bytes, previousLimit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
    }

    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct sigaction previousAction = {};
    rlimit previousLimit = {};
};
} // namespace test
