#pragma once

#include "editor/DesktopWindowFollower.h"

#include <functional>

namespace quorin
{
// Brings the desktop window that holds a component inside the work area of its screen as the window
// is shown: a window too large for it is first made smaller, as far as the component allows, and one
// that reaches beyond it is moved in. A window larger than the work area even so is put at its top
// left, where its title bar can be reached. Message thread only.
class WindowShownOnScreen : private DesktopWindowFollower
{
public:
    // Given the largest size the component may take for its window to fit the work area, sizes the
    // component within it as far as it can (or leaves a size that is within it already).
    using FitContent = std::function<void(juce::Point<int> largestSize)>;

    WindowShownOnScreen(juce::Component& content, FitContent fitContent);

private:
    void componentVisibilityChanged(juce::Component& component) override;

    void bringInsideWorkArea();

    const FitContent mFitContent;
};
} // namespace quorin
