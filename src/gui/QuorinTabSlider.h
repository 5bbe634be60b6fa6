#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// A knob of the tab panels, drawn by the look-and-feel as a caption over a small bar with an
// editable value box below. Dragging sweeps the range over 89 pixels, or ten times finer while
// Shift is held; pressing or releasing Shift in mid-drag carries on from the current value.
class QuorinTabSlider : public juce::Slider, public juce::TextEditor::Listener
{
public:
    QuorinTabSlider();
    ~QuorinTabSlider() override;

    void mouseDrag(const juce::MouseEvent&) override;

private:
    float mFineDragExtent = 897.8f;
    float mDragExtent = 89.78f;
    bool mShiftWasDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinTabSlider)
};
} // namespace quorin
