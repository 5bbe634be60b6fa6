#pragma once

// What a window on the (virtual) desktop tells the window manager about its size: its
// WM_NORMAL_HINTS, read back from the X server. Needs a display.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace test
{
struct WindowSizeHints
{
    std::optional<juce::Point<int>> minimum;   // the smallest size the window manager may give it
    std::optional<juce::Point<int>> maximum;   // the largest
    std::optional<juce::Point<int>> userSize;  // the size the program asked for
    std::optional<juce::Point<int>> userPlace; // where it asked to be placed
};

// The hints of the window's peer; none when the window is not on the desktop or states none.
std::optional<WindowSizeHints> windowSizeHints(juce::Component& window);

// The hints of an X window, such as one that another program opens; none when it states none.
std::optional<WindowSizeHints> windowSizeHints(unsigned long xWindow);
} // namespace test
