// JUCE's X11 layer (the window system's display, its lazily loaded Xlib functions) is public only to
// sources that ask for it before JUCE's GUI header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/TransientWindow.h"

namespace quorin
{
void keepAboveOwner(juce::Component& window, juce::Component& owner)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowPeer = window.getPeer();
    auto* ownerPeer = owner.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (windowPeer == nullptr || ownerPeer == nullptr || display == nullptr)
        return;

    const auto child = reinterpret_cast<::Window>(windowPeer->getNativeHandle());
    auto parent = reinterpret_cast<::Window>(ownerPeer->getNativeHandle());
    auto* xlib = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    xlib->xChangeProperty(display, child, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&parent), 1);
    // Stated at once, so that it is there when the window is mapped.
    xlib->xFlush(display);
#else
    juce::ignoreUnused(window, owner);
#endif
}
} // namespace quorin
