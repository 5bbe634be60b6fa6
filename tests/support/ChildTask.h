#pragma once

#include <juce_events/juce_events.h>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Some parts of a test must run in a process of their own: as a user that file permissions bind
// when root runs the suite, or as a second instance of the plug-in in another host. Such a part is a
// child task: a function registered under a name, run by this test program started afresh with
// "--child-task=<name>" and the task's arguments (support/ChildTaskProcess.h starts it). A forked
// copy of the test process would be no place for it: a lock that another thread held at the fork
// stays held in the copy for ever.
namespace test
{
// Who a child task runs as.
enum class ChildTaskUser
{
    // Whoever runs the tests.
    asStarted,
    // Whoever runs the tests, unless that is root: then the user "nobody", whom file permissions bind.
    withoutRoot,
};

// What a child task does with its arguments; what it returns is its report, printed for the test
// that started it. The test, not the task, judges the report.
using ChildTaskBody = std::function<std::string(const std::vector<std::string>& arguments)>;

// The child's exit status when root's privileges could not be given up and the task did not run
// (as automake's test harness has it: skipped).
inline constexpr int rootKeptStatus = 77;

// A child task, registered under its name for the life of the program: define one at namespace
// scope of the test file that runs it.
class ChildTask
{
public:
    ChildTask(std::string taskName, ChildTaskUser taskUser, ChildTaskBody taskBody)
        : name(std::move(taskName))
        , user(taskUser)
        , body(std::move(taskBody))
    {
        registry()[name] = this;
    }

    ChildTask(const ChildTask&) = delete;
    ChildTask& operator=(const ChildTask&) = delete;

    static const ChildTask* find(const std::string& name)
    {
        const auto task = registry().find(name);
        return task != registry().end() ? task->second : nullptr;
    }

    const std::string name;
    const ChildTaskUser user;
    const ChildTaskBody body;

private:
    static std::map<std::string, const ChildTask*>& registry()
    {
        static std::map<std::string, const ChildTask*> tasks;
        return tasks;
    }
};

// Becomes the user "nobody" for good; false when that could not be done.
inline bool giveUpRoot()
{
    const auto* nobody = ::getpwnam("nobody");
    const uid_t nobodyUser = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t nobodyGroup = nobody != nullptr ? nobody->pw_gid : 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGroup) == 0 && ::setuid(nobodyUser) == 0 && ::geteuid() != 0;
}

// For the test program's main, first thing: when the arguments name a child task, runs it (as
// another user first, when the task asks for that) and returns the exit status for main to return.
inline std::optional<int> runChildTaskIfAsked(int argc, char** argv)
{
    constexpr const char* option = "--child-task=";
    const auto optionLength = std::strlen(option);
    if (argc < 2 || std::strncmp(argv[1], option, optionLength) != 0)
        return std::nullopt;

    const auto* task = ChildTask::find(argv[1] + optionLength);
    if (task == nullptr)
    {
        std::fprintf(stderr, "this test program has no child task \"%s\"\n", argv[1] + optionLength);
        return 2;
    }
    if (task->user == ChildTaskUser::withoutRoot && ::geteuid() == 0 && !giveUpRoot())
        return rootKeptStatus;

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto report = task->body(std::vector<std::string>(argv + 2, argv + argc));
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
} // namespace test
