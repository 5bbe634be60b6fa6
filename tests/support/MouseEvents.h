#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// A mouse event on `component` as JUCE delivers it to the component and its listeners: pressed at
// `pressedAt`, now at `at` (both in the component's coordinates).
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> at, juce::Point<float> pressedAt,
                                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                     int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            now, pressedAt, now, numberOfClicks, at != pressedAt);
}

// A press and release on the same spot.
inline juce::MouseEvent clickOn(juce::Component& component,
                                juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    return mouseEventOn(component, centre, centre, modifiers);
}
} // namespace test
