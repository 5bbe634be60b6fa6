#include "gui/QuorinTabSlider.h"

#include "gui/ComponentProperties.h"

namespace quorin
{
QuorinTabSlider::QuorinTabSlider()
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle(juce::Slider::TextBoxBelow, false, 0, 0);
    setWantsKeyboardFocus(true);
    getProperties().set(sTabSliderIdentifier, true);
}

QuorinTabSlider::~QuorinTabSlider()
{
    setLookAndFeel(nullptr);
}

void QuorinTabSlider::mouseDrag(const juce::MouseEvent& event)
{
    const auto shiftDown = event.mods.isShiftDown();

    if (shiftDown != mShiftWasDown)
    {
        // A new drag from here, so the other speed applies to the movement still to come only.
        mShiftWasDown = shiftDown;
        juce::Slider::mouseUp(event);
        juce::Slider::mouseDown(event);
    }

    setMouseDragSensitivity(static_cast<int>(shiftDown ? mFineDragExtent : mDragExtent));
    juce::Slider::mouseDrag(event);
}
} // namespace quorin
