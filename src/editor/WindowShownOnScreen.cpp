/*
 * When the desktop window holding the content is shown, it measures the screen's work area around
 * that window. If the content plus the window's frame is too big for it, the owner's fit callback
 * shrinks the content first. The window is then moved so its outer area, frame included, lies
 * within the work area.
 */
#include "editor/WindowShownOnScreen.h"

#include "editor/ScreenWorkArea.h"

#include <algorithm>

namespace quorin
{
WindowShownOnScreen::WindowShownOnScreen(juce::Component& content, FitContent fitContent)
    : DesktopWindowFollower(content)
    , mFitContent(std::move(fitContent))
{
}

void WindowShownOnScreen::componentVisibilityChanged(juce::Component& component)
{
    // Told before the window is mapped, so it appears where it ends up.
    if (&component == window() && window() != &content() && component.isVisible())
        bringInsideWorkArea();
}

void WindowShownOnScreen::bringInsideWorkArea()
{
    if (content().getPeer() == nullptr)
        return;

    const auto workArea = workAreaAround(windowAreaOnScreen(content()));
    if (workArea.isEmpty())
        return;

    const auto frame = windowFrameAround(content());
    const auto room = frame.subtractedFrom(workArea);
    if (content().getWidth() > room.getWidth() || content().getHeight() > room.getHeight())
        mFitContent({room.getWidth(), room.getHeight()});

    // The window has followed the content's size by now.
    const auto area = windowAreaOnScreen(content());
    // Clamps to the start last, so a window too large still lands at the start: position 50, size
    // 900, start 0, end 800 gives max(0, min(50, -100)) = 0.
    const auto inside = [](int position, int size, int start, int end)
    { return std::max(start, std::min(position, end - size)); };
    const juce::Point<int> placed{inside(area.getX(), area.getWidth(), workArea.getX(), workArea.getRight()),
                                  inside(area.getY(), area.getHeight(), workArea.getY(), workArea.getBottom())};
    if (placed != area.getPosition())
        window()->setTopLeftPosition(window()->getPosition() + (placed - area.getPosition()));
}
} // namespace quorin
