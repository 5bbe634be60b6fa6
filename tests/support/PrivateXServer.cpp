#include "support/PrivateXServer.h"

// After JUCE: the X headers define names such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace test
{
namespace
{
// The server prints its display number as soon as it takes connections; a loaded machine may take
// seconds to start one.
constexpr auto startDeadline = std::chrono::seconds(30);
// The descriptor on which the server is asked to print its display number.
constexpr int displayNumberDescriptor = 3;

Display* asDisplay(void* connection)
{
    return static_cast<Display*>(connection);
}
} // namespace

PrivateXServer::PrivateXServer(juce::Point<int> screenSize)
{
    start(screenSize);
    if (server > 0 && whyNot.empty())
        connect();
}

PrivateXServer::~PrivateXServer()
{
    if (connection != nullptr)
        XCloseDisplay(asDisplay(connection));
    if (server > 0)
    {
        ::kill(server, SIGTERM);
        while (::waitpid(server, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
}

void PrivateXServer::start(juce::Point<int> screenSize)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
    {
        whyNot = std::string("no pipe for the X server's display number: ") + std::strerror(errno);
        return;
    }

    // The server picks a display number no other server holds and prints it. It listens on no
    // network port, and keeps what clients state when the last of them goes.
    const std::string screen = std::to_string(screenSize.x) + "x" + std::to_string(screenSize.y) + "x24";
    std::vector<std::string> words{"Xvfb",      "-displayfd", std::to_string(displayNumberDescriptor),
                                   "-screen",   "0",          screen,
                                   "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, channel[1], displayNumberDescriptor);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // With every signal at its default and none blocked, whatever the test has changed in its own
    // process, so that it ends when told to.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t allSignals, noSignals;
    ::sigfillset(&allSignals);
    ::sigemptyset(&noSignals);
    ::posix_spawnattr_setsigdefault(&attributes, &allSignals);
    ::posix_spawnattr_setsigmask(&attributes, &noSignals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int error = ::posix_spawnp(&server, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (error != 0)
    {
        server = -1;
        ::close(channel[0]);
        whyNot = std::string("Xvfb could not be started (Debian's xvfb): ") + std::strerror(error);
        return;
    }

    std::string printed;
    const auto giveUp = std::chrono::steady_clock::now() + startDeadline;
    while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < giveUp)
    {
        pollfd ready{channel[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[32];
        const auto got = ::read(channel[0], buffer, sizeof(buffer));
        if (got > 0)
            printed.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);

    const auto end = printed.find('\n');
    if (end == std::string::npos || end == 0)
    {
        whyNot = "Xvfb did not say which display it took";
        return;
    }
    name = ":" + printed.substr(0, end);
}

void PrivateXServer::connect()
{
    auto* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
    {
        whyNot = "no connection to Xvfb on " + name;
        return;
    }
    connection = display;

    // A bare server has no atoms until a client makes them, and JUCE, which only looks them up,
    // opens no window without these (a desktop's window manager always has them).
    for (const char* atom :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE"})
        XInternAtom(display, atom, False);
    XSync(display, False);
}

void PrivateXServer::stateWorkArea(juce::Rectangle<int> area)
{
    auto* display = asDisplay(connection);
    if (display == nullptr)
        return;

    const long desktop = 0;
    const long workArea[] = {area.getX(), area.getY(), area.getWidth(), area.getHeight()};
    const auto root = DefaultRootWindow(display);
    XChangeProperty(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    XChangeProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(workArea), 4);
    XSync(display, False);
}
} // namespace test
