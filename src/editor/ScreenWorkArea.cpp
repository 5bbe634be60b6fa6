// JUCE's X11 layer (the window system's display, its lazily loaded Xlib functions) is public only to
// sources that ask for it before JUCE's GUI header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/ScreenWorkArea.h"

#include <algorithm>
#include <optional>

namespace quorin
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// Reads `count` 32-bit values of a CARDINAL property of the screen's root window, from the `offset`th
// on, into `values`; false when the property is missing or shorter.
bool readRootWindowCardinals(::Display* display, const char* propertyName, long offset, long count, long* values)
{
    const auto property = juce::XWindowSystemUtilities::Atoms::getIfExists(display, propertyName);
    if (property == None)
        return false;

    auto* xlib = juce::X11Symbols::getInstance();
    const auto root = xlib->xRootWindow(display, xlib->xDefaultScreen(display));
    const juce::XWindowSystemUtilities::GetXProperty stated(display, root, property, offset, count, false, XA_CARDINAL);
    if (!stated.success || stated.actualFormat != 32 || stated.numItems < static_cast<unsigned long>(count))
        return false;

    // Xlib hands 32-bit property values over as longs.
    std::copy_n(reinterpret_cast<const long*>(stated.data), count, values);
    return true;
}

// The work area of the current desktop as the window manager states it, in physical pixels.
std::optional<juce::Rectangle<int>> windowManagersWorkArea()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return std::nullopt;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    long desktop = 0;
    if (readRootWindowCardinals(display, "_NET_CURRENT_DESKTOP", 0, 1, &desktop) && desktop < 0)
        return std::nullopt;

    long area[4] = {};
    if (!readRootWindowCardinals(display, "_NET_WORKAREA", 4 * desktop, 4, area))
        return std::nullopt;
    return juce::Rectangle<int>(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                                static_cast<int>(area[3]));
}
#else
std::optional<juce::Rectangle<int>> windowManagersWorkArea()
{
    return std::nullopt;
}
#endif
} // namespace

juce::Rectangle<int> workAreaAround(juce::Rectangle<int> area)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(area);
    if (display == nullptr)
        return {};

    if (const auto stated = windowManagersWorkArea())
    {
        const auto workArea = display->userArea.getIntersection(displays.physicalToLogical(*stated));
        if (!workArea.isEmpty())
            return workArea;
    }
    return display->userArea;
}

juce::Rectangle<int> windowAreaOnScreen(const juce::Component& content)
{
    const auto* window = content.getTopLevelComponent();
    const auto* peer = window->getPeer();
    if (peer == nullptr)
        return {};

    const auto nativeFrame = peer->getFrameSizeIfPresent();
    return (nativeFrame ? *nativeFrame : juce::BorderSize<int>()).addedTo(window->getScreenBounds());
}

juce::BorderSize<int> windowFrameAround(const juce::Component& content)
{
    if (content.getPeer() == nullptr)
        return {};

    const auto window = windowAreaOnScreen(content);
    const auto inside = content.getScreenBounds();
    return {inside.getY() - window.getY(), inside.getX() - window.getX(), window.getBottom() - inside.getBottom(),
            window.getRight() - inside.getRight()};
}
} // namespace quorin
