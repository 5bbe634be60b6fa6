#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// The part of the screen that windows may cover around `area` (screen coordinates, in the desktop's
// logical pixels): the display that holds most of `area`, less what the window manager keeps clear of
// windows (its panels and docks). JUCE reports the whole display as its user area on Linux; where the
// window manager states the work area of the current desktop (X11's _NET_WORKAREA), what lies outside
// that is taken off. An empty rectangle when there is no display.
juce::Rectangle<int> workAreaAround(juce::Rectangle<int> area);

// How far the desktop window that holds `content` reaches beyond the content on each side: its title
// bar, border and notices, and whatever frame the window manager draws around it. None while the
// content is on no desktop window.
juce::BorderSize<int> windowFrameAround(const juce::Component& content);

// Where the desktop window that holds `content` lies on the screen, the window manager's frame
// included.
juce::Rectangle<int> windowAreaOnScreen(const juce::Component& content);
} // namespace quorin
