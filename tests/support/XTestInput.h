#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test
{
// Pointer input made by the X server's test extension: each event goes to whatever window lies
// under the pointer, a plug-in's own embedded window included, as a user's would.
class XTestInput
{
public:
    // On the display that DISPLAY names.
    XTestInput();
    ~XTestInput();

    // False without a display or without the extension.
    bool isAvailable() const noexcept { return display != nullptr; }

    void moveTo(juce::Point<int> onScreen);
    // Presses and releases a button: 1 is the left button, 4 one wheel notch away from the user.
    void click(int button);
    // Presses a button and keeps it down, as at the start of a drag; releases it.
    void press(int button);
    void release(int button);

private:
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE(XTestInput)
};
} // namespace test
