#pragma once

// An X server of a test's own (Debian's xvfb), with a screen of the size the test asks for: a test
// of how windows fit the screen can choose a small one, and state a window manager's work area on
// it, without touching the display the other tests share. Child tasks run on it when the test
// hands them its DISPLAY.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <sys/types.h>

namespace test
{
class PrivateXServer
{
public:
    // Starts the server and waits until it takes connections; isRunning() tells whether it did.
    explicit PrivateXServer(juce::Point<int> screenSize);
    ~PrivateXServer();

    bool isRunning() const noexcept { return connection != nullptr; }
    // What DISPLAY names the server by (":5").
    const std::string& displayName() const noexcept { return name; }
    // Why the server is not running; empty while it is.
    const std::string& failure() const noexcept { return whyNot; }

    // States the work area of the current desktop as a window manager does (_NET_WORKAREA), so that
    // windows keep clear of `area`'s outside, as of a desktop's panels.
    void stateWorkArea(juce::Rectangle<int> area);

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

private:
    void start(juce::Point<int> screenSize);
    void connect();

    pid_t server = -1;
    std::string name;
    std::string whyNot;
    // Kept open while the server runs: it holds the atoms and properties this test states, which a
    // server would otherwise drop once its last client goes.
    void* connection = nullptr;
};
} // namespace test
