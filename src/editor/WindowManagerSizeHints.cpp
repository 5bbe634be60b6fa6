// JUCE's X11 layer (the window system's display, its lazily loaded Xlib functions) is public only to
// sources that ask for it before JUCE's GUI header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/WindowManagerSizeHints.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace quorin
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// The size that a drag of the window's bottom-right corner towards a square of `side` pixels ends
// at, as the window's constrainer allows it. Constrainers judge a desktop window with its native
// frame (the window manager's decoration) around it; the size returned is without it.
juce::Point<int> sizeOfCornerDragTowards(juce::ComponentPeer& peer, int side)
{
    const auto nativeFrame = peer.getFrameSizeIfPresent();
    const auto frame = nativeFrame ? *nativeFrame : juce::BorderSize<int>();
    const auto current = frame.addedTo(peer.getComponent().getBounds());
    auto bounds = current.withSize(side, side);
    peer.getConstrainer()->checkBounds(bounds, current, {}, false, false, true, true);
    bounds = frame.subtractedFrom(bounds);
    return {bounds.getWidth(), bounds.getHeight()};
}

// Adds the smallest and largest sizes (in the display's pixels) to the window's WM_NORMAL_HINTS and
// keeps whatever else they state (JUCE's position and size for the window).
void addLimitsToNormalHints(::Window window, juce::Point<int> smallest, juce::Point<int> largest)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    auto* xlib = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto freeHints = [xlib](XSizeHints* hints) { xlib->xFree(hints); };
    const std::unique_ptr<XSizeHints, decltype(freeHints)> hints(xlib->xAllocSizeHints(), freeHints);
    if (hints == nullptr)
        return;

    // The property holds the flags and then these fields, in this order, as 32-bit values.
    int* const fields[] = {&hints->x,
                           &hints->y,
                           &hints->width,
                           &hints->height,
                           &hints->min_width,
                           &hints->min_height,
                           &hints->max_width,
                           &hints->max_height,
                           &hints->width_inc,
                           &hints->height_inc,
                           &hints->min_aspect.x,
                           &hints->min_aspect.y,
                           &hints->max_aspect.x,
                           &hints->max_aspect.y,
                           &hints->base_width,
                           &hints->base_height,
                           &hints->win_gravity};
    constexpr auto propertyLength = static_cast<long>(1 + std::size(fields));
    const juce::XWindowSystemUtilities::GetXProperty stated(display, window, XA_WM_NORMAL_HINTS, 0, propertyLength,
                                                            false, XA_WM_SIZE_HINTS);
    if (stated.success && stated.actualFormat == 32 && stated.numItems > 0)
    {
        // Xlib hands 32-bit property values over as longs.
        const auto* values = reinterpret_cast<const long*>(stated.data);
        const auto count = std::min(static_cast<size_t>(stated.numItems), static_cast<size_t>(propertyLength));
        hints->flags = values[0];
        for (size_t i = 1; i < count; ++i)
            *fields[i - 1] = static_cast<int>(values[i]);
    }

    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = smallest.x;
    hints->min_height = smallest.y;
    hints->max_width = largest.x;
    hints->max_height = largest.y;
    xlib->xSetWMNormalHints(display, window, hints.get());
}
#endif
} // namespace

WindowManagerSizeHints::WindowManagerSizeHints(juce::Component& content)
    : DesktopWindowFollower(content)
{
    declareLimits();
}

void WindowManagerSizeHints::contentPainted()
{
    auto* peer = window() != nullptr ? window()->getPeer() : nullptr;
    auto* nativeWindow = peer != nullptr ? peer->getNativeHandle() : nullptr;
    if (nativeWindow != mWindowPainted)
    {
        mWindowPainted = nativeWindow;
        declareLimits();
    }
}

void WindowManagerSizeHints::componentMovedOrResized(juce::Component& component, bool, bool)
{
    // JUCE has just stated the window's new position and size in hints without limits.
    if (&component == window())
        declareLimits();
}

void WindowManagerSizeHints::declareLimits()
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window() != nullptr ? window()->getPeer() : nullptr;
    if (peer == nullptr || peer->getConstrainer() == nullptr)
        return;

    const auto scale = peer->getPlatformScaleFactor();
    const auto smallest = sizeOfCornerDragTowards(*peer, 1).toDouble() * scale;
    const auto largest = sizeOfCornerDragTowards(*peer, 1 << 20).toDouble() * scale;
    const auto nativeWindow =
        static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    addLimitsToNormalHints(nativeWindow,
                           {static_cast<int>(std::ceil(smallest.x)), static_cast<int>(std::ceil(smallest.y))},
                           {static_cast<int>(std::floor(largest.x)), static_cast<int>(std::floor(largest.y))});
#endif
}
} // namespace quorin
