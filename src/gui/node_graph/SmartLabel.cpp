/*
 * A label that shows a value, turns vertical drags into steps of dragStep, and opens the label's
 * own editor for typing. Every dragged or typed number goes to onValueChange; a typed number is
 * first parsed from the text and divided by the shown scale. The owner applies the number and
 * calls setValue to show the result.
 */
#include "gui/node_graph/SmartLabel.h"

#include "gui/node_graph/NumberText.h"
#include "gui/node_graph/ValueTextEditor.h"

namespace quorin::node_graph
{
namespace
{
juce::String oneDecimal(float number)
{
    return withOneDecimal(static_cast<double>(number));
}
} // namespace

SmartLabel::SmartLabel(const juce::String& unit, float dragScale, float shownScale)
    : juce::Label(juce::String(), juce::String())
    , dragUnit(dragScale / 10.0f)
    , suffix(unit)
    , shownPerValue(shownScale)
{
    jassert(dragScale > 0.0f);
    jassert(shownScale > 0.0f);
    // setValue sets the text without notification, so only a change made in the editor reaches
    // this handler.
    onTextChange = [this] { commitEditedText(); };
    onEditorShow = [this] { setUpEditor(); };
}

SmartLabel::~SmartLabel() = default;

float SmartLabel::leadingNumber(const juce::String& text)
{
    return static_cast<float>(text.trimStart().getDoubleValue());
}

void SmartLabel::setValue(float newValue)
{
    if (isBeingEdited())
        return;

    value = newValue;
    setText(oneDecimal(newValue * shownPerValue) + " " + suffix, juce::dontSendNotification);
}

void SmartLabel::mouseDown(const juce::MouseEvent& e)
{
    pressOpensEditor = opensValueTextBox(e);
    if (pressOpensEditor)
    {
        showEditor();
        return;
    }

    lastDragPosition = e.position;
    // Each drag starts from the value last shown, not from the last dragged value.
    dragValue = value;
}

void SmartLabel::mouseDrag(const juce::MouseEvent& e)
{
    if (pressOpensEditor)
        return;

    dragRemainder += (lastDragPosition.y - e.position.y) / dragUnit;
    lastDragPosition = e.position;

    // Only whole steps count. Moving up 5 pixels with a dragUnit of 2 adds 2.5 to the remainder,
    // which gives one step of 0.01 and leaves 0.5.
    while (dragRemainder >= dragUnit)
    {
        dragValue += dragStep;
        dragRemainder -= dragUnit;
    }

    while (dragRemainder <= -dragUnit)
    {
        dragValue -= dragStep;
        dragRemainder += dragUnit;
    }

    // This is called on every drag event, including events where no step was taken.
    if (onValueChange)
        onValueChange(dragValue);
}

void SmartLabel::mouseDoubleClick(const juce::MouseEvent& e)
{
    juce::Label::mouseDoubleClick(e);
    showEditor();
}

void SmartLabel::setUpEditor()
{
    auto* textEditor = getCurrentTextEditor();
    if (textEditor == nullptr)
        return;

    // The editor opens on the label text with its unit, and only the leading number is kept: "25.0
    // %" becomes "25.0". The number is selected so that typing replaces it.
    const auto text = oneDecimal(leadingNumber(textEditor->getText()));
    textEditor->setText(text, false);
    textEditor->setHighlightedRegion({0, text.length()});
    styleValueTextEditor(*textEditor, maxTypedCharacters, typedCharacters);
}

void SmartLabel::commitEditedText()
{
    // With a scale of 100, typing "25" hands on 0.25.
    const auto number = leadingNumber(getText()) / shownPerValue;
    if (onValueChange)
        onValueChange(number);
}
} // namespace quorin::node_graph
