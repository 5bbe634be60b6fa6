#pragma once

// The mouse of a window on the (virtual) desktop, driven as the operating system drives it: each
// event goes to the window's peer, which finds the component under the pointer, sends enter and
// exit, presses and releases, and calls every mouse listener on the way. The display's own pointer
// is moved along, for code that asks where the pointer is. Needs a display.

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
class DesktopMouse
{
public:
    // `window` must be on the desktop (it has a peer).
    explicit DesktopMouse(juce::Component& window)
        : peer(*window.getPeer())
    {
    }

    // Moves the pointer over `target`, at `offset` from its centre in its own coordinates.
    void moveTo(juce::Component& target, juce::Point<float> offset = {})
    {
        position = toPeer(target, target.getLocalBounds().toFloat().getCentre() + offset);
        send({});
    }

    // A plain left click in the middle of `target`: over, down, up.
    void click(juce::Component& target)
    {
        moveTo(target);
        send(juce::ModifierKeys::leftButtonModifier);
        send({});
    }

    // Pressed in the middle of `target`, dragged by `distance` and released there.
    void drag(juce::Component& target, juce::Point<float> distance)
    {
        moveTo(target);
        send(juce::ModifierKeys::leftButtonModifier);
        position += distance;
        send(juce::ModifierKeys::leftButtonModifier);
        send({});
    }

    // Moves the pointer off the window.
    void leave()
    {
        position = {-100.0f, -100.0f};
        send({});
    }

private:
    juce::Point<float> toPeer(juce::Component& target, juce::Point<float> local) const
    {
        return peer.globalToLocal(target.localPointToGlobal(local));
    }

    void send(juce::ModifierKeys buttons)
    {
        juce::Desktop::setMousePosition(peer.localToGlobal(position).roundToInt());
        time += 50;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              time);
    }

    juce::ComponentPeer& peer;
    juce::Point<float> position;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace test
