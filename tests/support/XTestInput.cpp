#include "support/XTestInput.h"

// After JUCE: the X headers define names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace test
{
namespace
{
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}
} // namespace

XTestInput::XTestInput()
{
    auto* opened = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (opened != nullptr && !XTestQueryExtension(opened, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay(opened);
        opened = nullptr;
    }
    display = opened;
}

XTestInput::~XTestInput()
{
    if (display != nullptr)
        XCloseDisplay(asDisplay(display));
}

void XTestInput::moveTo(juce::Point<int> onScreen)
{
    XTestFakeMotionEvent(asDisplay(display), -1, onScreen.x, onScreen.y, CurrentTime);
    XFlush(asDisplay(display));
}

void XTestInput::click(int button)
{
    press(button);
    release(button);
}

void XTestInput::press(int button)
{
    XTestFakeButtonEvent(asDisplay(display), static_cast<unsigned int>(button), True, CurrentTime);
    XFlush(asDisplay(display));
}

void XTestInput::release(int button)
{
    XTestFakeButtonEvent(asDisplay(display), static_cast<unsigned int>(button), False, CurrentTime);
    XFlush(asDisplay(display));
}
} // namespace test
