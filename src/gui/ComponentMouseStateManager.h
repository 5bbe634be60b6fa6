#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quorin
{
// Keeps the bool property "Hovered" of registered components, and of all their children, up to
// date: set when the pointer enters, cleared when it leaves, and set afresh on whatever lies under
// the pointer whenever keyboard focus moves (focus changes can swallow enter and exit events).
//
// The manager listens to each registered component and never stops: the owner destroys the
// registered components (or stops their events) before the manager. Message thread only.
class ComponentMouseStateManager : public juce::MouseListener, public juce::FocusChangeListener
{
public:
    ComponentMouseStateManager();
    ~ComponentMouseStateManager() override;

    // Tracks the component and every component nested in it.
    void addComponent(juce::Component& component);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    // Clears "Hovered" on every registered component and sets it on the component under the
    // pointer, registered or not.
    void globalFocusChanged(juce::Component* focusedComponent) override;

    // The second half of a focus change, given what lies under the pointer (may be null).
    void refreshHover(juce::Component* componentUnderMouse);

private:
    std::vector<juce::Component*> mComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentMouseStateManager)
};
} // namespace quorin
