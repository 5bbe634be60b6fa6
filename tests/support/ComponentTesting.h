#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace test
{
// Mouse events built as JUCE's dispatcher would deliver them to `target`, for driving components
// headless: positions are in the target's own coordinates.
struct SyntheticMouse
{
    static juce::MouseEvent event(juce::Component& target, juce::Point<float> position,
                                  juce::ModifierKeys modifiers = {}, juce::Point<float> mouseDownPosition = {},
                                  int numberOfClicks = 1, bool wasDragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                                mouseDownPosition, now, numberOfClicks, wasDragged);
    }

    static juce::ModifierKeys leftButton(juce::ModifierKeys extra = {})
    {
        return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    }

    static juce::ModifierKeys shiftLeftButton() { return leftButton(juce::ModifierKeys::shiftModifier); }

    // A press, a drag to each of `path` in turn and a release, all on `target` (its coordinates).
    static void drag(juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
                     juce::ModifierKeys extra = {})
    {
        const auto held = leftButton(extra);
        target.mouseDown(event(target, from, held, from));
        auto last = from;
        for (const auto& point : path)
        {
            target.mouseDrag(event(target, point, held, from, 1, true));
            last = point;
        }
        target.mouseUp(event(target, last, extra, from, 1, true));
    }

    static juce::MouseWheelDetails wheel(float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        return details;
    }
};

// Whether two colours agree within `tolerance` in every channel (blending rounds).
inline bool coloursMatch(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    const auto near = [tolerance](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= tolerance; };
    return near(a.getAlpha(), b.getAlpha()) && near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) &&
           near(a.getBlue(), b.getBlue());
}

// Paints a component and its children into an image of its own size.
inline juce::Image paintToImage(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}
} // namespace test
