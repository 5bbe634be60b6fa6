/*
 * Answers questions about the desktop's top-level windows, each call opening and closing its own X
 * connection through openDisplay. topLevelWindows lists the root's children in stacking order.
 * isViewable and screenBoundsOf look a window up in that list before asking the server about it,
 * and isStackedAbove compares positions in it. findTopLevelWindow matches each listed window
 * against the title read by titleOf.
 */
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
    // The deleter closes the connection on every return; a failed open gives a null pointer, which
    // each caller checks.
    return {XOpenDisplay(nullptr), XCloseDisplay};
}

// The root's children, bottom to top.
std::vector<::Window> topLevelWindows(Display* display)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children bottom to top, so a later index lies higher.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return {};
    std::vector<::Window> windows(children, children + count);
    // The server's list is copied, then freed; with no children the vector is empty.
    XFree(children);
    return windows;
}

// The title a window states, as UTF-8 text (JUCE writes WM_NAME so, toolkits _NET_WM_NAME).
juce::String titleOf(Display* display, ::Window window)
{
    // _NET_WM_NAME is tried first, and an empty or unreadable title falls through to WM_NAME; the
    // result is empty when both give none.
    for (const auto* property : {"_NET_WM_NAME", "WM_NAME"})
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, bytesLeft = 0;
        unsigned char* data = nullptr;
        juce::String title;
        // Asks for at most 1024 32-bit units, so a title is cut at 4096 bytes. Only 8-bit data is
        // taken as text, and items is then its byte count.
        if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, AnyPropertyType,
                               &type, &format, &items, &bytesLeft, &data) == Success &&
            data != nullptr && format == 8)
            title = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(items));
        // Freed whether or not it was taken as text.
        if (data != nullptr)
            XFree(data);
        if (title.isNotEmpty())
            return title;
    }
    return {};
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
    // IsViewable means the window and every window it lies in are mapped; a mapped window inside
    // an unmapped parent reports IsUnviewable instead.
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
    // Both must be children of the root; a window that is not one gives false, and so does a
    // window compared with itself.
    return upperAt != windows.end() && lowerAt != windows.end() && upperAt > lowerAt;
}

XWindowId findTopLevelWindow(const juce::String& title)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return 0;
    for (const auto window : topLevelWindows(display.get()))
        if (titleOf(display.get(), window) == title)
            return window;
    return 0;
}

juce::Rectangle<int> screenBoundsOf(XWindowId window)
{
    const auto display = openDisplay();
    if (display == nullptr || window == 0)
        return {};
    // Asked only of a window that is there, so that a destroyed one raises no X error.
    const auto windows = topLevelWindows(display.get());
    if (std::find(windows.begin(), windows.end(), window) == windows.end())
        return {};
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0, y = 0;
    // Translating the window's origin onto the root gives its place on the screen whatever its
    // parent is; the size is the one the server has.
    if (XGetWindowAttributes(display.get(), window, &attributes) == 0 ||
        XTranslateCoordinates(display.get(), window, attributes.root, 0, 0, &x, &y, &child) == 0)
        return {};
    return {x, y, attributes.width, attributes.height};
}

XWindowId transientForOf(XWindowId window)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return 0;
    ::Window owner = 0;
    // Nonzero means the hint was read; otherwise owner is left unused and 0 is returned.
    return XGetTransientForHint(display.get(), window, &owner) != 0 ? owner : 0;
}
} // namespace test
