#pragma once

#include <juce_graphics/juce_graphics.h>

namespace host
{
// Pointer input made by the X server's test extension: each event goes to whatever window lies
// under the pointer, a plug-in's own embedded window included, as a user's would.
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    // False without a display or without the extension.
    bool isAvailable() const noexcept { return display != nullptr; }

    void moveTo(juce::Point<int> onScreen);
    // Presses and releases a button: 1 is the left button, 4 one wheel notch away from the user.
    void click(int button);

private:
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE(XTestInput)
};
} // namespace host
