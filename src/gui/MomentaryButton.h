#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace afw::gui
{
// A switch that is on only while it is held down tells of its plain presses: from the press to
// the release the switch is one edit, however long it is held.
class HeldPressNotifier
{
public:
    virtual ~HeldPressNotifier() = default;

    // Called with true once a plain press has turned the switch on, and with false once its release
    // has turned it off again. A press with Shift, which latches the switch, is no held press.
    std::function<void(bool held)> onHeldPress;
};

// A button that is on only while it is held down. Pressing it with Shift latches it on: it stays
// on after the release until the next plain press and release turns it off. Turning on and off
// notifies like a click, so an attached parameter follows.
template<typename ButtonType>
class MomentaryButton : public ButtonType, public HeldPressNotifier
{
public:
    MomentaryButton() = default;

    void mouseDown(const juce::MouseEvent& event) override
    {
        mShiftLatched = event.mods.isShiftDown();
        ButtonType::mouseDown(event);

        if (!this->getToggleState())
            this->setToggleState(true, juce::sendNotification);

        if (!mShiftLatched && onHeldPress)
            onHeldPress(true);
    }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (mShiftLatched)
            return;

        ButtonType::mouseUp(event);

        if (this->getToggleState())
            this->setToggleState(false, juce::sendNotification);

        if (onHeldPress)
            onHeldPress(false);
    }

private:
    bool mShiftLatched = true;

    JUCE_DECLARE_NON_COPYABLE(MomentaryButton)
};
} // namespace afw::gui
