/*
 * Reads a window's WM_NORMAL_HINTS on a connection of its own. The component overload finds its X
 * window id and passes it to the id overload. That overload turns each hint the flags mark as
 * given into a point and leaves the rest empty.
 */
#include "support/WindowSizeHints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace test
{
std::optional<WindowSizeHints> windowSizeHints(juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return std::nullopt;
    return windowSizeHints(
        static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())));
}

std::optional<WindowSizeHints> windowSizeHints(unsigned long xWindow)
{
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr || xWindow == 0)
        return std::nullopt;

    const auto id = static_cast<::Window>(xWindow);
    XSizeHints stated{};
    long supplied = 0;
    // Zero when the window states no such property, which gives no hints at all.
    if (XGetWMNormalHints(display.get(), id, &stated, &supplied) == 0)
        return std::nullopt;

    // A size or place counts only when its flag is set; the struct's numbers for flags not set are
    // ignored.
    const auto pair = [&](long flag, int x, int y) {
        return (stated.flags & flag) != 0 ? std::optional<juce::Point<int>>({x, y}) : std::nullopt;
    };

    WindowSizeHints hints;
    hints.minimum = pair(PMinSize, stated.min_width, stated.min_height);
    hints.maximum = pair(PMaxSize, stated.max_width, stated.max_height);
    hints.userSize = pair(USSize, stated.width, stated.height);
    hints.userPlace = pair(USPosition, stated.x, stated.y);
    return hints;
}
} // namespace test
