// JUCE's X11 layer (the window system's display, its lazily loaded Xlib functions) is public only to
// sources that ask for it before JUCE's GUI header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/TransientWindow.h"

#include <optional>

namespace quorin
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The window that stands for `window` among the desktop's windows: the nearest of it and its
// ancestors that a window manager manages (it carries WM_STATE), else the ancestor right below the
// root (no window manager runs). An embedded editor's window lies inside its host's.
::Window topLevelWindowOf(::Display* display, ::Window window)
{
    auto* xlib = juce::X11Symbols::getInstance();
    const auto wmState = xlib->xInternAtom(display, "WM_STATE", True);

    for (auto current = window;;)
    {
        if (wmState != 0)
        {
            ::Atom type = 0;
            int format = 0;
            unsigned long items = 0, bytesLeft = 0;
            unsigned char* data = nullptr;
            const auto read = xlib->xGetWindowProperty(display, current, wmState, 0, 0, False, AnyPropertyType, &type,
                                                       &format, &items, &bytesLeft, &data);
            if (data != nullptr)
                xlib->xFree(data);
            if (read == Success && type != 0)
                return current;
        }

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;
        if (xlib->xQueryTree(display, current, &root, &parent, &children, &numChildren) == 0)
            return window;
        if (children != nullptr)
            xlib->xFree(children);
        if (parent == 0 || parent == root)
            return current;
        current = parent;
    }
}

// Where the peer's window lies on the screen now, in physical pixels; none when the window system
// cannot say.
std::optional<juce::Point<int>> physicalScreenPositionOf(juce::ComponentPeer& peer)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return std::nullopt;

    auto* xlib = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = reinterpret_cast<::Window>(peer.getNativeHandle());
    ::Window child = 0;
    int x = 0, y = 0;
    if (xlib->xTranslateCoordinates(display, window, xlib->xDefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
        return std::nullopt;
    return juce::Point<int>(x, y);
}
} // namespace
#endif

void keepAboveOwner(juce::Component& window, juce::Component& owner)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowPeer = window.getPeer();
    auto* ownerPeer = owner.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (windowPeer == nullptr || ownerPeer == nullptr || display == nullptr)
        return;

    const auto child = reinterpret_cast<::Window>(windowPeer->getNativeHandle());
    auto* xlib = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto parent = topLevelWindowOf(display, reinterpret_cast<::Window>(ownerPeer->getNativeHandle()));
    xlib->xChangeProperty(display, child, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&parent), 1);
    // Stated at once, so that it is there when the window is mapped.
    xlib->xFlush(display);
#else
    juce::ignoreUnused(window, owner);
#endif
}

void placeOverOwner(juce::Component& window, juce::Component& owner)
{
    auto& ownerWindow = *owner.getTopLevelComponent();
    auto ownerArea = ownerWindow.getScreenBounds();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = ownerWindow.getPeer())
        if (const auto position = physicalScreenPositionOf(*peer))
            ownerArea.setPosition(displays.physicalToLogical(*position));
#endif

    auto area = window.getBounds().withCentre(ownerArea.getCentre());
    if (const auto* screen = displays.getDisplayForPoint(ownerArea.getCentre()))
        area = area.constrainedWithin(screen->userArea);
    window.setBounds(area);
}
} // namespace quorin
