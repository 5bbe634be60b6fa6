#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// Keeps the whole text of a value editor selected through the later clicks of a double- or
// triple-click, so that what is typed next replaces the old value.
//
// A value box opens its editor on the first click with its text selected; the second click of a
// double-click then lands in the open editor, and a text editor puts the caret where it was
// pressed, so the typed digits would go into the middle of the old text. A click that the mouse
// counts as part of a multiple click (`juce::MouseEvent::getNumberOfClicks`, at whatever gap the
// double-click time allows) selects everything again after the editor has handled it; a lone
// click still places the caret. Listens to any number of editors and keeps no state.
class WholeValueClicks final : public juce::MouseListener
{
public:
    // The one listener every value editor shares.
    static WholeValueClicks& instance();

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

private:
    WholeValueClicks() = default;
    static void selectAllOnRepeatedClick(const juce::MouseEvent&);
};
} // namespace quorin
