#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// Keeps track of the desktop window that holds a component (its top-level component) as the component
// is put into a window or moved into another one, and listens to that window: a derived class hears of
// the window's moves, resizes and visibility through the component listener's calls for it, and of a
// change of window through windowChanged(). Message thread only.
class DesktopWindowFollower : protected juce::ComponentListener
{
public:
    DesktopWindowFollower(const DesktopWindowFollower&) = delete;
    DesktopWindowFollower& operator=(const DesktopWindowFollower&) = delete;

protected:
    explicit DesktopWindowFollower(juce::Component& content);
    ~DesktopWindowFollower() override;

    // The window that holds the content, or the content itself while it is its own top level; null
    // once the window is being deleted.
    juce::Component* window() const noexcept { return mWindow; }
    juce::Component& content() const noexcept { return mContent; }

    // The content has been put into another window, or its window's desktop peer was made anew. Not
    // called from the constructor: a derived class that needs it at once calls it itself.
    virtual void windowChanged() {}

private:
    void componentParentHierarchyChanged(juce::Component&) final;
    void componentBeingDeleted(juce::Component&) final;

    void followWindow();
    void stopFollowingWindow();

    juce::Component& mContent;
    juce::Component* mWindow = nullptr;
};
} // namespace quorin
