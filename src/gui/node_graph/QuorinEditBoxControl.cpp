/*
 * Shows a float parameter as text that the look-and-feel draws, and lets the user drag it as a
 * vertical rotary slider or type into a hidden TextEditor laid over the whole box. The attachment
 * keeps the slider and the parameter in step. A typed value skips the slider and writes the
 * parameter directly as a held gesture. Opening the editor hides the drawn text, and closing it
 * shows the text again; Return and loss of focus commit the typed value, Escape only closes the
 * editor.
 */
#include "gui/node_graph/QuorinEditBoxControl.h"

#include "gui/node_graph/NumberText.h"
#include "gui/node_graph/ValueTextEditor.h"

QuorinEditBoxControl::QuorinEditBoxControl(quorin::HeldGestures& heldGestures,
                                           juce::AudioProcessorValueTreeState& parameterState, const juce::String& id)
    : juce::Slider(juce::String())
    , gestures(heldGestures)
    , state(parameterState)
    , parameterId(id)
    , attachment(heldGestures, parameterState, id, *this)
{
    setMouseDragSensitivity(dragPixelsForFullRange);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    setBufferedToImage(true);
    setLookAndFeel(&lookAndFeel);

    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    // There is no built-in text box: the look-and-feel draws the value, and typing uses the
    // separate editor.
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus(true);

    quorin::node_graph::styleValueTextEditor(editor, maxTypedCharacters, typedCharacters);
    editor.setReadOnly(false);
    editor.setWantsKeyboardFocus(true);
    editor.setSelectAllWhenFocused(true);

    // The editor is added hidden; startTyping makes it visible.
    addChildComponent(editor);
    editor.addListener(this);
    editor.toBack();
}

QuorinEditBoxControl::~QuorinEditBoxControl()
{
    // The look-and-feel is a member that is destroyed after this body runs, so the slider must
    // stop pointing at it first.
    setLookAndFeel(nullptr);
    editor.removeListener(this);
}

void QuorinEditBoxControl::setFont(const juce::Font& font)
{
    lookAndFeel.font = font;
    editor.setFont(font);
    editor.applyFontToAllText(font);
    quorin::node_graph::fitValueText(editor);
    repaint();
}

void QuorinEditBoxControl::setTextColour(juce::Colour colour)
{
    lookAndFeel.textColour = colour;
    editor.setColour(juce::TextEditor::textColourId, colour);
    editor.setColour(juce::TextEditor::highlightedTextColourId, colour);
    editor.applyColourToAllText(colour);
    repaint();
}

void QuorinEditBoxControl::setShownScale(float newShownPerValue)
{
    jassert(newShownPerValue > 0.0f);
    shownPerValue = newShownPerValue;
}

void QuorinEditBoxControl::mouseDown(const juce::MouseEvent& e)
{
    // This is recorded for each press, so that the drag and release of the same press know whether
    // to pass through to the slider.
    pressOpensTyping = quorin::node_graph::opensValueTextBox(e);
    if (pressOpensTyping)
        startTyping();
    else
        juce::Slider::mouseDown(e);
}

void QuorinEditBoxControl::mouseDrag(const juce::MouseEvent& e)
{
    // The slider would drag on from where the double-click's first press started.
    if (!pressOpensTyping)
        juce::Slider::mouseDrag(e);
}

void QuorinEditBoxControl::mouseUp(const juce::MouseEvent& e)
{
    if (!pressOpensTyping)
        juce::Slider::mouseUp(e);
}

void QuorinEditBoxControl::mouseDoubleClick(const juce::MouseEvent&)
{
    startTyping();
}

void QuorinEditBoxControl::resized()
{
    editor.setBounds(getLocalBounds());
    quorin::node_graph::fitValueText(editor);
    juce::Slider::resized();
}

void QuorinEditBoxControl::startTyping()
{
    // Already typing: opened by the double-click's second press, reported again at its release.
    if (!isEnabled() || editor.isVisible())
        return;

    lookAndFeel.drawValueText = false;
    repaint();

    editor.setVisible(true);
    // The shown number is the raw value times the scale, without the slider's suffix: a pull of
    // 0.25 with a scale of 100 opens as "25.0".
    editor.setText(quorin::node_graph::withOneDecimal(getValue() * static_cast<double>(shownPerValue)), false);
    quorin::node_graph::fitValueText(editor);
    editor.grabKeyboardFocus();
    // Focus selects everything only in a window that has it; typing must replace the shown value
    // in every case.
    editor.selectAll();
}

void QuorinEditBoxControl::commitTypedValue()
{
    // Hiding the focused editor loses its focus, which would commit the same text a second time.
    if (!editor.isVisible())
        return;

    if (auto* parameter = state.getParameter(parameterId))
    {
        const auto range = state.getParameterRange(parameterId);
        // The typed number is turned back into parameter units and clipped to the range: "150"
        // with a scale of 100 becomes 1.5, and it is clipped to 1 if the range ends there. Empty
        // text reads as 0.
        const auto typed = editor.getText().getFloatValue() / shownPerValue;
        const auto normalised = range.convertTo0to1(range.getRange().clipValue(typed));
        // This is sent as a held gesture on the parameter itself. An id the state does not have
        // changes nothing, but the editor still closes.
        gestures.setHeld(*parameter, normalised);
    }

    stopTyping();
}

void QuorinEditBoxControl::stopTyping()
{
    // Hiding the editor takes its focus, and the loss of focus it posts then finds it hidden and
    // commits nothing.
    editor.setVisible(false);
    // This lets drawRotarySlider show the value again.
    lookAndFeel.drawValueText = true;
    repaint();
}

void QuorinEditBoxControl::textEditorReturnKeyPressed(juce::TextEditor&)
{
    commitTypedValue();
}

void QuorinEditBoxControl::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    stopTyping();
}

void QuorinEditBoxControl::textEditorFocusLost(juce::TextEditor&)
{
    commitTypedValue();
}

//==============================================================================
juce::CaretComponent* QuorinEditBoxControl::QuorinLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    auto* caret = new juce::CaretComponent(keyFocusOwner);
    // The caret is white whatever the text colour is.
    caret->setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    return caret;
}

void QuorinEditBoxControl::QuorinLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int width, int height,
                                                               float, float, float, juce::Slider& slider)
{
    // While typing, the editor shows the number, so nothing is drawn under it.
    if (!drawValueText)
        return;

    g.setFont(font);
    g.setColour(textColour);
    // The text from getTextFromValue carries the slider's suffix, such as " db" on gain, and is
    // drawn on a single line, left-aligned and centred vertically.
    g.drawFittedText(slider.getTextFromValue(slider.getValue()), 0, 0, width, height, juce::Justification::centredLeft,
                     1, 0.0f);
}

juce::Slider::SliderLayout QuorinEditBoxControl::QuorinLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // The whole component is the slider area with no text box, so drags and drawing cover all of
    // it.
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}
