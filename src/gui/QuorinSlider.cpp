#include "gui/QuorinSlider.h"

#include "gui/ComponentProperties.h"

namespace quorin
{
QuorinSlider::QuorinSlider()
{
    getProperties().set(sDrawDigitsIdentifier, true);
    getProperties().set(sMidBarSliderIdentifier, true);
    setMouseDragSensitivity(74);
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setWantsKeyboardFocus(true);
    setSliderSnapsToMousePosition(false);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    hideTextBox(true);
}

void QuorinSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    getProperties().set(sDrawDigitsIdentifier, false);

    // The look-and-feel builds the entry box for the new style, with this knob as its listener.
    setTextBoxStyle(juce::Slider::TextBoxAbove, false, 0, 0);
    showTextBox();
    repaint();
}

void QuorinSlider::editorShown(juce::Label*, juce::TextEditor& editor)
{
    mOpenedText = editor.getText();
}

void QuorinSlider::editorHidden(juce::Label*, juce::TextEditor& editor)
{
    getProperties().set(sDrawDigitsIdentifier, true);

    // Escape hands the editor the text it opened with back, and that text is the amount rounded:
    // setting it would move the amount that was meant to stay.
    if (editor.getText() != mOpenedText)
    {
        const auto percent = editor.getText().getFloatValue();
        setValue(percent * 0.01f, juce::sendNotificationAsync);
    }

    // Removes the box while it is still telling its listeners; juce::Label neither re-reads its
    // editor nor touches itself on the paths that lead here once it finds itself deleted.
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    hideTextBox(true);
}
} // namespace quorin
