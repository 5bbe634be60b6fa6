#pragma once

#include "editor/DesktopWindowFollower.h"

namespace quorin
{
// Tells the window manager how small and how large the desktop window that holds a component may
// be: the sizes that window's own constrainer allows for a drag of its corner. JUCE's X11 windows
// that draw their own title bar (the Standalone's) state only their position and size in their
// WM_NORMAL_HINTS, and state them anew on every move or resize and once more just before their
// first paint; without limits there, a window manager or a tiling layout may make the window
// smaller than what it holds. So the limits are added to those hints after each of these. Nothing
// is done where the window system is not X11. Message thread only.
class WindowManagerSizeHints : private DesktopWindowFollower
{
public:
    explicit WindowManagerSizeHints(juce::Component& content);

    // To be called from the content's paint: the first paint of a new desktop window comes after
    // JUCE has stated its position and size once more.
    void contentPainted();

private:
    void windowChanged() override { declareLimits(); }
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;

    void declareLimits();

    void* mWindowPainted = nullptr; // the native window that was last seen painting
};
} // namespace quorin
