#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// Tells the window manager that the desktop window of `window` belongs to the window that holds
// `owner` (a message to its dialog, a dialog to the plug-in's window): it is kept above its owner,
// whichever of the two the user clicks, and goes with it. `owner` may be embedded in a host's
// window, as a plug-in's editor is: the link then names the host's top-level window that holds it.
// JUCE states no such link for its X11 windows. Both must be on the desktop, `window` best before
// it is shown (a window manager reads the link when the window is mapped); nothing is done
// otherwise or where the window system is not X11. Message thread only.
void keepAboveOwner(juce::Component& window, juce::Component& owner);

// Moves the desktop window `window`, at its size, to the middle of the window that holds `owner`
// (for a plug-in, its own window, wherever the host's window puts it), kept whole on that screen.
// Where the holding window lies is asked of the window system: a window embedded in a host's is told
// nothing when the host's window moves, so JUCE's idea of its place may be old. Set before the
// window is shown, this is also where it asks a window manager to put it. Message thread only.
void placeOverOwner(juce::Component& window, juce::Component& owner);
} // namespace quorin
