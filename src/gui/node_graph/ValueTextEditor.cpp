#include "gui/node_graph/ValueTextEditor.h"

namespace quorin::node_graph
{
namespace
{
const juce::Colour editorTextColour{0xFFDCEDFF};
const juce::Colour editorHighlightColour{0x73FFFFFF};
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
    editor.setMultiLine(false, true);
}
} // namespace quorin::node_graph
