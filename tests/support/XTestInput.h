#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test
{
// Pointer and keyboard input made by the X server's test extension: each pointer event goes to
// whatever window lies under the pointer, a plug-in's own embedded window included, and each key to
// the window that has the keyboard focus, as a user's would.
class XTestInput
{
public:
    // On the display that DISPLAY names.
    XTestInput();
    ~XTestInput();

    // False without a display or without the extension.
    bool isAvailable() const noexcept { return display != nullptr; }

    // Each event below is made `afterMs` milliseconds after the one before it, by the X server's
    // clock: the events, their spacing and their time stamps are what a hand gives, whenever the
    // test's own thread gets to run.
    void moveTo(juce::Point<int> onScreen, int afterMs = 0);
    // A button: 1 is the left button, 4 one wheel notch away from the user.
    void press(int button, int afterMs = 0);
    void release(int button, int afterMs = 0);
    // Presses and releases a button.
    void click(int button);
    // Presses and releases the keys of `text`: digits, '.', '-' and '\n' (Return).
    void type(const juce::String& text);
    void pressEscape();
    // Holds Shift down until it is let go.
    void holdShift(bool held);

private:
    void pressKey(unsigned long keySym);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE(XTestInput)
};
} // namespace test
