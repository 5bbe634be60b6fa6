#pragma once

// Mouse events made up for headless tests: what JUCE would deliver to a component or to its mouse
// listeners, without a window to come from.

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
struct MouseEventOptions
{
    juce::ModifierKeys modifiers{};
    int numberOfClicks = 1;
    bool dragged = false;
    juce::Point<float> mouseDownPosition{};
};

// An event at `position` (in `target`'s coordinates) that happened on `target`.
inline juce::MouseEvent makeMouseEvent(juce::Component& target, juce::Point<float> position,
                                       const MouseEventOptions& options = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, options.modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &target, &target, now, options.mouseDownPosition, now,
                            options.numberOfClicks, options.dragged);
}

// Pressed at `pressedAt`, now at `at` (both in the component's coordinates).
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> at, juce::Point<float> pressedAt,
                                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                     int numberOfClicks = 1)
{
    return makeMouseEvent(component, at, {modifiers, numberOfClicks, at != pressedAt, pressedAt});
}

// A press and release on the same spot.
inline juce::MouseEvent clickOn(juce::Component& component,
                                juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    return mouseEventOn(component, centre, centre, modifiers);
}
} // namespace test
