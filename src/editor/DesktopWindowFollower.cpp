/*
 * Follows the content's top-level component. Each change in the content's parent hierarchy
 * re-reads it, and the window listener moves across only when the top level differs.
 */
#include "editor/DesktopWindowFollower.h"

namespace quorin
{
DesktopWindowFollower::DesktopWindowFollower(juce::Component& content)
    : mContent(content)
{
    mContent.addComponentListener(this);
    followWindow();
}

DesktopWindowFollower::~DesktopWindowFollower()
{
    stopFollowingWindow();
    mContent.removeComponentListener(this);
}

void DesktopWindowFollower::componentParentHierarchyChanged(juce::Component&)
{
    // Put into another window, or the window's desktop peer made anew.
    followWindow();
    windowChanged();
}

void DesktopWindowFollower::componentBeingDeleted(juce::Component& component)
{
    // The window is forgotten before it goes, so window() gives null from then on.
    if (&component == mWindow)
        stopFollowingWindow();
}

void DesktopWindowFollower::followWindow()
{
    auto* window = mContent.getTopLevelComponent();
    if (window == mWindow)
        return;

    stopFollowingWindow();
    mWindow = window;
    // This is skipped while the content is its own top level, so stopFollowingWindow() never
    // removes the content's own listener.
    if (mWindow != &mContent)
        mWindow->addComponentListener(this);
}

void DesktopWindowFollower::stopFollowingWindow()
{
    if (mWindow != nullptr && mWindow != &mContent)
        mWindow->removeComponentListener(this);
    mWindow = nullptr;
}
} // namespace quorin
