#pragma once

// Whole mouse gestures (press-drag-release, wheel turns) made of the made-up events of
// MouseEvents.h, for driving components headless.

#include "support/MouseEvents.h"

#include <initializer_list>

namespace test
{
// The modifiers of a held left button, with `extraFlags` (juce::ModifierKeys flags) added.
inline juce::ModifierKeys leftButtonHeld(int extraFlags = 0)
{
    return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extraFlags);
}

// Calls target's handlers for a press at `from`, a drag to each point of `path` in turn and a
// release at the last one, all in target's coordinates, with `extraFlags` held throughout.
inline void dragMouse(juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
                      int extraFlags = 0)
{
    const auto held = leftButtonHeld(extraFlags);
    target.mouseDown(makeMouseEvent(target, from, {held, 1, false, from}));

    auto last = from;
    for (const auto& point : path)
    {
        target.mouseDrag(makeMouseEvent(target, point, {held, 1, true, from}));
        last = point;
    }

    target.mouseUp(makeMouseEvent(target, last, {juce::ModifierKeys(extraFlags), 1, true, from}));
}

// A double-click at `at` (target's coordinates) as JUCE delivers it: a press and a release, a second
// press and release counted as the second click, and then the double-click.
inline void doubleClickMouse(juce::Component& target, juce::Point<float> at)
{
    for (int clicks = 1; clicks <= 2; ++clicks)
    {
        target.mouseDown(makeMouseEvent(target, at, {leftButtonHeld(), clicks, false, at}));
        target.mouseUp(makeMouseEvent(target, at, {{}, clicks, false, at}));
    }
    target.mouseDoubleClick(makeMouseEvent(target, at, {{}, 2, false, at}));
}

// A wheel turn of `deltaY` (positive: away from the user).
inline juce::MouseWheelDetails wheelTurn(float deltaY)
{
    juce::MouseWheelDetails details{};
    details.deltaY = deltaY;
    return details;
}
} // namespace test
