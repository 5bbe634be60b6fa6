/*
 * Keeps the Hovered property on tracked components. Mouse listeners attached to each registered
 * component and everything nested in it set the property on enter and clear it on exit. A focus
 * listener, registered for the manager's lifetime, clears every registered component and marks
 * whatever lies under the pointer.
 */
#include "gui/ComponentMouseStateManager.h"

#include "gui/ComponentProperties.h"

namespace quorin
{
namespace
{
void setHovered(juce::Component* component, bool hovered)
{
    if (component != nullptr)
        component->getProperties().set(sHoveredIdentifier, hovered);
}

// The deepest component of the application's windows under the pointer; none without a screen.
juce::Component* findComponentUnderMouse()
{
    auto& desktop = juce::Desktop::getInstance();

    // Without a primary display there is no screen to search, so no component gets marked.
    if (desktop.getDisplays().getPrimaryDisplay() == nullptr)
        return nullptr;

    return desktop.findComponentAt(juce::Desktop::getMousePosition());
}
} // namespace

ComponentMouseStateManager::ComponentMouseStateManager()
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

ComponentMouseStateManager::~ComponentMouseStateManager()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void ComponentMouseStateManager::addComponent(juce::Component& component)
{
    mComponents.push_back(&component);
    component.addMouseListener(this, true);
}

void ComponentMouseStateManager::mouseEnter(const juce::MouseEvent& event)
{
    setHovered(event.eventComponent, true);
}

void ComponentMouseStateManager::mouseExit(const juce::MouseEvent& event)
{
    setHovered(event.eventComponent, false);
    // Both are cleared because, with nested listening, the component the event is reported for and
    // the one it came from can differ.
    setHovered(event.originalComponent, false);
}

void ComponentMouseStateManager::globalFocusChanged(juce::Component*)
{
    refreshHover(findComponentUnderMouse());
}

void ComponentMouseStateManager::refreshHover(juce::Component* underMouse)
{
    for (auto* component : mComponents)
        setHovered(component, false);

    setHovered(underMouse, true);
}
} // namespace quorin
