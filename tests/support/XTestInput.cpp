/*
 * Makes pointer and key events through the XTest extension, on a connection held for the object's
 * life. The constructor keeps that connection only when the extension answers, so isAvailable
 * tells whether the other methods can be called. Each event is flushed at once, so it reaches the
 * server before the method returns. Key presses go by keysym, turned into the server's keycode for
 * each press.
 */
#include "support/XTestInput.h"

// After JUCE: the X headers define names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace test
{
namespace
{
// The header holds the connection as void*, so X's types stay out of the files that include it;
// this gives it its type back.
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

unsigned long delayOf(int afterMs)
{
    // A negative delay becomes 0 instead of wrapping to a huge unsigned one: -5 gives 0.
    return static_cast<unsigned long>(juce::jmax(0, afterMs));
}
} // namespace

XTestInput::XTestInput()
{
    auto* opened = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without the extension the connection is closed again, leaving display null.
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

void XTestInput::moveTo(juce::Point<int> onScreen, int afterMs)
{
    // Screen -1 moves the pointer on the screen it is already on, in that screen's coordinates.
    XTestFakeMotionEvent(asDisplay(display), -1, onScreen.x, onScreen.y, delayOf(afterMs));
    XFlush(asDisplay(display));
}

void XTestInput::press(int button, int afterMs)
{
    XTestFakeButtonEvent(asDisplay(display), static_cast<unsigned int>(button), True, delayOf(afterMs));
    XFlush(asDisplay(display));
}

void XTestInput::release(int button, int afterMs)
{
    XTestFakeButtonEvent(asDisplay(display), static_cast<unsigned int>(button), False, delayOf(afterMs));
    XFlush(asDisplay(display));
}

void XTestInput::click(int button)
{
    // There is no delay between the two, so the release follows the press at once.
    press(button);
    release(button);
}

void XTestInput::type(const juce::String& text)
{
    for (auto character : text)
    {
        if (character == '\n')
            pressKey(XK_Return);
        else if (character == '.')
            pressKey(XK_period);
        else if (character == '-')
            pressKey(XK_minus);
        else if (juce::CharacterFunctions::isDigit(character))
            pressKey(static_cast<unsigned long>(XK_0 + (character - '0')));
        else
            jassertfalse; // not a key these tests type
    }
}

void XTestInput::pressEscape()
{
    pressKey(XK_Escape);
}

void XTestInput::holdShift(bool held)
{
    // CurrentTime makes the event at once, without the afterMs spacing of the pointer events.
    XTestFakeKeyEvent(asDisplay(display), XKeysymToKeycode(asDisplay(display), XK_Shift_L), held ? True : False,
                      CurrentTime);
    XFlush(asDisplay(display));
}

void XTestInput::pressKey(unsigned long keySym)
{
    const auto keyCode = XKeysymToKeycode(asDisplay(display), static_cast<KeySym>(keySym));
    // Each key is pressed and released; a keysym with no key on the keyboard gives keycode 0.
    XTestFakeKeyEvent(asDisplay(display), keyCode, True, CurrentTime);
    XTestFakeKeyEvent(asDisplay(display), keyCode, False, CurrentTime);
    XFlush(asDisplay(display));
}
} // namespace test
