#include "gui/node_graph/ValueTextEditor.h"

namespace quorin::node_graph
{
namespace
{
const juce::Colour editorTextColour{0xFFDCEDFF};
const juce::Colour editorHighlightColour{0x73FFFFFF};
// Kept free behind the text for the caret.
constexpr float caretRoom = 2.0f;
} // namespace

void styleValueTextEditor(juce::TextEditor& editor, int maxCharacters, const juce::String& allowedCharacters)
{
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentWhite);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    editor.setColour(juce::TextEditor::textColourId, editorTextColour);
    editor.setColour(juce::TextEditor::highlightedTextColourId, editorTextColour);
    editor.setColour(juce::TextEditor::highlightColourId, editorHighlightColour);
    editor.applyColourToAllText(editorTextColour);

    editor.setJustification(juce::Justification::centredLeft);
    editor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maxCharacters, allowedCharacters), true);
    // One line that never wraps: a wrapped number scrolls its first characters out of the box.
    editor.setMultiLine(false, false);
    // The typed text starts where the shown value did, with the box's whole width for it.
    const auto border = editor.getBorder();
    editor.setBorder({border.getTop(), 0, border.getBottom(), 0});
    editor.setIndents(0, editor.getTopIndent());
    editor.onTextChange = [&editor] { fitValueText(editor); };
    fitValueText(editor);
}

void fitValueText(juce::TextEditor& editor)
{
    // Nothing to fit; nor is an empty editor's font measured, which may still be JUCE's default
    // one, read from the system's fonts.
    if (editor.isEmpty())
        return;

    const auto font = editor.getFont().withHorizontalScale(1.0f);
    const auto border = editor.getBorder();
    const auto room =
        static_cast<float>(editor.getWidth() - border.getLeftAndRight() - editor.getLeftIndent()) - caretRoom;
    const auto width = font.getStringWidthFloat(editor.getText());
    const auto scale = width > room && room > 0.0f ? room / width : 1.0f;
    editor.applyFontToAllText(font.withHorizontalScale(scale), true);
}

bool opensValueTextBox(const juce::MouseEvent& press)
{
    return press.getNumberOfClicks() >= 2 && press.mods.isLeftButtonDown();
}
} // namespace quorin::node_graph
