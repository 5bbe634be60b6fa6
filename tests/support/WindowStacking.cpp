#include "support/WindowStacking.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace test
{
namespace
{
using DisplayConnection = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayConnection openDisplay()
{
    return {XOpenDisplay(nullptr), XCloseDisplay};
}

// The root's children, bottom to top.
std::vector<::Window> topLevelWindows(Display* display)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return {};
    std::vector<::Window> windows(children, children + count);
    XFree(children);
    return windows;
}
} // namespace

XWindowId xWindowOf(juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer == nullptr
               ? 0
               : static_cast<XWindowId>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
}

bool isViewable(XWindowId window)
{
    const auto display = openDisplay();
    if (display == nullptr || window == 0)
        return false;
    // Asked only of a window that is there, so that a destroyed one raises no X error.
    const auto windows = topLevelWindows(display.get());
    if (std::find(windows.begin(), windows.end(), window) == windows.end())
        return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display.get(), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool isStackedAbove(XWindowId upper, XWindowId lower)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;
    const auto windows = topLevelWindows(display.get());
    const auto upperAt = std::find(windows.begin(), windows.end(), upper);
    const auto lowerAt = std::find(windows.begin(), windows.end(), lower);
    return upperAt != windows.end() && lowerAt != windows.end() && upperAt > lowerAt;
}

XWindowId transientForOf(XWindowId window)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return 0;
    ::Window owner = 0;
    return XGetTransientForHint(display.get(), window, &owner) != 0 ? owner : 0;
}
} // namespace test
