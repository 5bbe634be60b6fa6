#pragma once

// What the display shows of a window on the (virtual) desktop: its pixels read back from the X
// server once its peer has painted, as a user sees them. Needs a display.

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// The window's pixels as an RGB image of its size on the screen; an invalid image when the window
// is not on the desktop or the display cannot be read.
juce::Image grabWindow(juce::Component& window);

// The screen's pixels in `area`, as shown, whichever program's windows show them (a plug-in in its
// own copy of JUCE included); an invalid image when the display cannot be read.
juce::Image grabScreenArea(juce::Rectangle<int> area);
} // namespace test
