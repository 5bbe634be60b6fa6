#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// A module amount of the mid bar. The look-and-feel draws it as a module cell with a value bar and,
// while the pointer is over it, its value as digits. A double-click opens a box above it in which
// the amount is typed in percent (at most six characters of "-.0987654321"); closing the box, by
// Return or a click elsewhere, sets the amount and removes the box. Escape removes the box and leaves
// the amount as it was.
class QuorinSlider : public juce::Slider, public juce::Label::Listener
{
public:
    QuorinSlider();
    ~QuorinSlider() override = default;

    // Opens typed entry; never resets the value to a default.
    void mouseDoubleClick(const juce::MouseEvent&) override;

    void editorShown(juce::Label*, juce::TextEditor&) override;
    // Finishes typed entry: the typed percent becomes the value, unless the box still holds the
    // text it opened with.
    void editorHidden(juce::Label*, juce::TextEditor&) override;
    void labelTextChanged(juce::Label*) override {}

private:
    // The amount as the box showed it when it opened, rounded, which Escape puts back.
    juce::String mOpenedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinSlider)
};
} // namespace quorin
