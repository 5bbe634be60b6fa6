#pragma once

// How the X server holds the desktop windows of components: whether they are mapped, which one
// lies above which, and which window a window says it belongs to (WM_TRANSIENT_FOR). Read on a
// connection of its own, so what the program has not yet flushed is not seen. Needs a display.

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
using XWindowId = unsigned long;

// The X window of the component's peer; 0 when it is not on the desktop.
XWindowId xWindowOf(juce::Component& window);

// Whether `window` exists and is mapped, with every window it lies in.
bool isViewable(XWindowId window);

// Whether `upper` lies above `lower`; both must be windows of the desktop's root.
bool isStackedAbove(XWindowId upper, XWindowId lower);

// The window that `window` states it belongs to; 0 when it states none.
XWindowId transientForOf(XWindowId window);

// The window of the desktop's root whose title (WM_NAME) is `title`; 0 when there is none. For a
// window that another program, such as a plug-in in its own copy of JUCE, opens.
XWindowId findTopLevelWindow(const juce::String& title);

// Where `window` lies on the screen, as the X server has it; empty when it is not there.
juce::Rectangle<int> screenBoundsOf(XWindowId window);
} // namespace test
