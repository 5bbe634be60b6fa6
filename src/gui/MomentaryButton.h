#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace afw::gui
{
// A button that is on only while it is held down. Pressing it with Shift latches it on: it stays
// on after the release until the next plain press and release turns it off. Turning on and off
// notifies like a click, so an attached parameter follows.
template<typename ButtonType>
class MomentaryButton : public ButtonType
{
public:
    MomentaryButton() = default;

    void mouseDown(const juce::MouseEvent& event) override
    {
        mShiftLatched = event.mods.isShiftDown();
        ButtonType::mouseDown(event);

        if (!this->getToggleState())
            this->setToggleState(true, juce::sendNotification);
    }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (mShiftLatched)
            return;

        ButtonType::mouseUp(event);

        if (this->getToggleState())
            this->setToggleState(false, juce::sendNotification);
    }

private:
    bool mShiftLatched = true;

    JUCE_DECLARE_NON_COPYABLE(MomentaryButton)
};
} // namespace afw::gui
