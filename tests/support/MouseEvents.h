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
} // namespace test
