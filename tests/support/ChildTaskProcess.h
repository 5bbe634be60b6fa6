#pragma once

#include "support/ChildTask.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test
{
// Far more than any child task's work takes on a loaded machine; only a child that hangs comes near it.
inline constexpr std::chrono::milliseconds defaultChildTaskTimeout{60000};

inline constexpr const char* cannotDropRootMessage =
    "running as root, and the user \"nobody\" could not be taken on to test file permissions";

// How a child task ended. `failure` is empty when the task ran to its end, and `report` is what it
// printed (after a failure, whatever it printed before).
struct ChildTaskOutcome
{
    std::string report;
    std::string failure;
    // Root's privileges could not be given up, so the task did not run.
    bool rootKept = false;
};

// A child task running in a process of its own, started with posix_spawn (the test process is
// never forked). It has until its deadline to end: a child still running then is killed and its
// outcome says so, as is one still running when this object goes.
class ChildTaskProcess
{
public:
    ChildTaskProcess(const ChildTask& task, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds timeout = defaultChildTaskTimeout)
        : taskName(task.name)
        , timeLimit(timeout)
        , deadline(Clock::now() + timeout)
    {
        start(arguments);
    }

    ~ChildTaskProcess()
    {
        if (child > 0 && !status && !statusLost)
            stop();
        closeOutput();
    }

    ChildTaskProcess(const ChildTaskProcess&) = delete;
    ChildTaskProcess& operator=(const ChildTaskProcess&) = delete;

    // The child's process id; not above 0 when it could not be started.
    pid_t processId() const noexcept { return child; }

    // Collects what the child has printed so far; false once it has ended or its time is up.
    bool isRunning()
    {
        if (child <= 0 || status || statusLost)
            return false;
        collectOutput(0);
        if (reap(WNOHANG))
            return false;
        if (Clock::now() >= deadline)
        {
            stop();
            return false;
        }
        return true;
    }

    // Waits for the child to end, at most until its deadline, and tells how it ended.
    ChildTaskOutcome finish()
    {
        while (child > 0 && output >= 0 && Clock::now() < deadline)
            collectOutput(millisecondsLeft());
        while (child > 0 && !status && !statusLost && !reap(WNOHANG))
        {
            if (Clock::now() >= deadline)
                stop();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        closeOutput();
        return outcome();
    }

private:
    using Clock = std::chrono::steady_clock;

    void start(const std::vector<std::string>& arguments)
    {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
        {
            startError = errno;
            return;
        }

        std::vector<std::string> words{"/proc/self/exe", "--child-task=" + taskName};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        // The child's output goes to the pipe; its error output stays the test's, so that what a
        // failing child (or a sanitizer in it) says shows in the test's log. It starts with every
        // signal at its default and none blocked, whatever the test has changed in its own process.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t allSignals, noSignals;
        ::sigfillset(&allSignals);
        ::sigemptyset(&noSignals);
        ::posix_spawnattr_setsigdefault(&attributes, &allSignals);
        ::posix_spawnattr_setsigmask(&attributes, &noSignals);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        startError = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);

        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(channel[1]);
        if (startError != 0)
        {
            child = -1;
            ::close(channel[0]);
            return;
        }
        output = channel[0];
    }

    // Reads what the child has printed, waiting up to `waitMilliseconds` for it to print anything.
    void collectOutput(int waitMilliseconds)
    {
        if (output < 0)
            return;
        pollfd ready{output, POLLIN, 0};
        if (::poll(&ready, 1, waitMilliseconds) <= 0)
            return;

        char buffer[4096];
        const auto got = ::read(output, buffer, sizeof(buffer));
        if (got > 0)
            printed.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            closeOutput();
    }

    // True once the child has ended (its status is known, unless the system could not tell it).
    bool reap(int options)
    {
        int childStatus = 0;
        pid_t ended;
        while ((ended = ::waitpid(child, &childStatus, options)) < 0 && errno == EINTR)
        {
        }
        if (ended == child)
            status = childStatus;
        statusLost = ended < 0;
        return status || statusLost;
    }

    void stop()
    {
        timedOut = true;
        ::kill(child, SIGKILL);
        reap(0);
    }

    void closeOutput()
    {
        if (output >= 0)
            ::close(output);
        output = -1;
    }

    int millisecondsLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    ChildTaskOutcome outcome() const
    {
        const auto task = "child task \"" + taskName + "\"";
        ChildTaskOutcome result{printed, {}};
        if (startError != 0)
            result.failure = task + " could not be started: " + std::strerror(startError);
        else if (timedOut)
            result.failure = task + " did not end within " + std::to_string(timeLimit.count()) + " ms and was stopped";
        else if (!status)
            result.failure = task + " ended, and the system could not tell how";
        else if (WIFSIGNALED(*status))
            result.failure = task + " was ended by signal " + std::to_string(WTERMSIG(*status)) + " (" +
                             ::strsignal(WTERMSIG(*status)) + ")";
        else if (WEXITSTATUS(*status) == rootKeptStatus)
        {
            result.rootKept = true;
            result.failure = cannotDropRootMessage;
        }
        else if (WEXITSTATUS(*status) != 0)
            result.failure = task + " ended with status " + std::to_string(WEXITSTATUS(*status));
        return result;
    }

    const std::string taskName;
    const std::chrono::milliseconds timeLimit;
    const Clock::time_point deadline;
    pid_t child = -1;
    int output = -1;
    int startError = 0;
    std::string printed;
    std::optional<int> status;
    bool statusLost = false;
    bool timedOut = false;
};

// Runs a child task to its end, or until `timeout` has passed, and tells how it ended.
inline ChildTaskOutcome runChildTask(const ChildTask& task, const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds timeout = defaultChildTaskTimeout)
{
    return ChildTaskProcess(task, arguments, timeout).finish();
}
} // namespace test
