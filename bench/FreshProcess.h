#pragma once

// For the benchmarks that measure what a fresh process pays (first windows, resident memory): each
// case runs in a child that is this program started again, and reads its own resident set.

#include <juce_core/juce_core.h>

#include <cstdio>

#if JUCE_LINUX
#include <unistd.h>
#endif

namespace bench
{
// The resident set of this process in bytes (0 where /proc is not there to ask).
inline double residentBytes()
{
#if JUCE_LINUX
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
#else
    return 0.0;
#endif
}

// Runs this program again with `arguments` and returns what it printed (empty when it could not
// be started).
inline juce::String runSelfInChild(const juce::StringArray& arguments)
{
    juce::StringArray command{juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName()};
    command.addArray(arguments);

    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return {};
    return child.readAllProcessOutput();
}
} // namespace bench
