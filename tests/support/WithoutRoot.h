#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

// File permissions bind every user but root: tests of what a read-only folder or file does must not
// run as root. These helpers let such a test run the same whoever starts the suite.
namespace test
{
// Runs `body` as a user that file permissions bind and returns what it returns: by the tests'
// convention a description of what went wrong, empty when everything went as expected. Started by
// root, the body runs in a child process that has become the user "nobody" (so it can only report
// through its result, and must leave gtest's assertions to the caller); started by anyone else, it
// runs here. No result when root's privileges could not be given up.
inline std::optional<std::string> runWithoutRoot(const std::function<std::string()>& body)
{
    if (::geteuid() != 0)
        return body();

    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;

    const auto* nobody = ::getpwnam("nobody");
    const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;

    constexpr int couldNotDropPrivileges = 3;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0 || ::geteuid() == 0)
            ::_exit(couldNotDropPrivileges);

        const auto result = body();
        for (size_t sent = 0; sent < result.size();)
        {
            const auto written = ::write(channel[1], result.data() + sent, result.size() - sent);
            if (written <= 0)
                ::_exit(1);
            sent += static_cast<size_t>(written);
        }
        // Straight out: the parent's objects are not the child's to tear down.
        ::_exit(0);
    }

    ::close(channel[1]);
    if (child < 0)
    {
        ::close(channel[0]);
        return std::nullopt;
    }

    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof(buffer))) != 0;)
    {
        if (got > 0)
            result.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == couldNotDropPrivileges)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result + "\nthe unprivileged child process failed (status " + std::to_string(status) + ")";
    return result;
}

inline constexpr const char* cannotDropRootMessage =
    "running as root, and the user \"nobody\" could not be taken on to test file permissions";
} // namespace test
