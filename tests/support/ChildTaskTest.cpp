/*
 * Runs this test binary again under a named task and checks what runChildTask or ChildTaskProcess
 * reports back. The tasks are defined at namespace scope, so they are registered during static
 * initialisation and the spawned copy can find them by name in runChildTaskIfAsked. The tests
 * cover arguments passing through intact, giving up root, children that hang and are killed at the
 * deadline, and children that abort or exit with a status.
 */
#include "support/ChildTaskProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
// Brackets around each argument make empty arguments and embedded spaces visible: the arguments "a
// b" and "" give "[a b][]".
const test::ChildTask echoArguments{"echo-arguments", test::ChildTaskUser::asStarted,
                                    [](const std::vector<std::string>& arguments)
                                    {
                                        std::string report;
                                        for (const auto& argument : arguments)
                                            report += "[" + argument + "]";
                                        return report;
                                    }};

// Tells who the task runs as, and whether it could become root again.
const test::ChildTask reportUser{"report-user", test::ChildTaskUser::withoutRoot,
                                 [](const std::vector<std::string>&)
                                 {
                                     // Four space-separated fields, parsed by the test in this
                                     // order: effective uid, effective gid, supplementary group
                                     // count, and whether setuid(0) worked.
                                     return std::to_string(::geteuid()) + " " + std::to_string(::getegid()) + " " +
                                            std::to_string(::getgroups(0, nullptr)) + " " +
                                            (::setuid(0) == 0 ? "root again" : "no way back");
                                 }};

// Never ends: stuck before it answers, or stuck in its teardown after its output is closed.
[[noreturn]] void hang(bool closeOutputFirst)
{
    // Closing stdout first makes the parent see the end of output while the process still runs, so
    // finish must go on to wait out the deadline and kill it.
    if (closeOutputFirst)
        ::close(STDOUT_FILENO);
    for (;;)
        ::pause();
}

// Prints nothing and keeps the pipe open, so the parent's reading loop runs until the deadline.
const test::ChildTask neverAnswers{"never-answers", test::ChildTaskUser::asStarted,
                                   [](const std::vector<std::string>&) -> std::string { hang(false); }};

const test::ChildTask hangsAfterItsOutput{"hangs-after-its-output", test::ChildTaskUser::asStarted,
                                          [](const std::vector<std::string>&) -> std::string { hang(true); }};

// abort ends the child by SIGABRT, which the outcome reports as a signal and not as an exit
// status.
const test::ChildTask crashes{"crashes", test::ChildTaskUser::asStarted,
                              [](const std::vector<std::string>&) -> std::string { std::abort(); }};

// _exit skips the report printing in runChildTaskIfAsked, so status 5 reaches the parent
// unchanged.
const test::ChildTask exitsWithFive{"exits-with-five", test::ChildTaskUser::asStarted,
                                    [](const std::vector<std::string>&) -> std::string { ::_exit(5); }};

TEST(ChildTaskTest, ReportsWhatTheTaskReturnsWithItsArgumentsIntact)
{
    // posix_spawn passes argv without a shell, and only argv[1] is read as the option, so spaces,
    // quotes, shell characters, an empty string and a look-alike option must all arrive as given.
    const auto outcome = test::runChildTask(echoArguments, {"Quorin Audio/presets/Vornalt 2", "", "\"quoted\" 'too'",
                                                            "--child-task=not-this", "Grüße*?$HOME"});

    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.report,
              "[Quorin Audio/presets/Vornalt 2][][\"quoted\" 'too'][--child-task=not-this][Grüße*?$HOME]");
}

TEST(ChildTaskTest, ATaskThatMustNotRunAsRootRunsAsAUserWithoutItsPrivileges)
{
    const auto outcome = test::runChildTask(reportUser, {});
    // The child could not become "nobody" and exited with rootKeptStatus, so the test is skipped
    // rather than failed.
    if (outcome.rootKept)
        GTEST_SKIP() << outcome.failure;
    ASSERT_EQ(outcome.failure, "");

    std::istringstream report(outcome.report);
    uid_t user = 0;
    gid_t group = 0;
    int supplementaryGroups = 0;
    std::string wayBack;
    report >> user >> group >> supplementaryGroups >> std::ws;
    std::getline(report, wayBack);
    // As root, the child must have moved to a non-root uid and gid with no supplementary groups;
    // otherwise it keeps the test's own ids.
    if (::geteuid() == 0)
    {
        EXPECT_NE(user, 0u);
        EXPECT_NE(group, 0u);
        EXPECT_EQ(supplementaryGroups, 0);
    }
    else
    {
        EXPECT_EQ(user, ::geteuid());
        EXPECT_EQ(group, ::getegid());
    }
    EXPECT_EQ(wayBack, "no way back");
}

TEST(ChildTaskTest, AChildThatDoesNotEndIsStoppedAtItsTimeoutAndTheFailureSaysSo)
{
    // These children never end, so any timeout passes, however fast or slow the machine.
    for (const auto* task : {&neverAnswers, &hangsAfterItsOutput})
    {
        // A short timeout keeps the test fast, and neither task ends, so the timeout is always
        // what stops it.
        test::ChildTaskProcess process(*task, {}, std::chrono::milliseconds(300));
        const auto processId = process.processId();
        ASSERT_GT(processId, 0) << task->name;

        EXPECT_EQ(process.finish().failure,
                  "child task \"" + task->name + "\" did not end within 300 ms and was stopped");
        // Killed and reaped: no process of that id is left, not even a zombie.
        EXPECT_EQ(::kill(processId, 0), -1) << task->name;
        // ESRCH shows the child was reaped as well as killed, since a zombie would still answer
        // kill with signal 0.
        EXPECT_EQ(errno, ESRCH) << task->name;
    }
}

TEST(ChildTaskTest, AChildThatFailsIsReportedByTheTasksName)
{
    const std::pair<const test::ChildTask*, std::string> failures[] = {
        {&crashes, "child task \"crashes\" was ended by signal 6 (Aborted)"},
        {&exitsWithFive, "child task \"exits-with-five\" ended with status 5"},
    };

    for (const auto& [task, expected] : failures)
        EXPECT_EQ(test::runChildTask(*task, {}).failure, expected);
}
} // namespace
