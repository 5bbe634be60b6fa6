#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin::node_graph
{
// Gives a text editor in which a top-bar value is typed its look and its input rules: pale text
// and selection on the bar with nothing drawn around it, left-aligned, one line of at most
// `maxCharacters` of `allowedCharacters`.
void styleValueTextEditor(juce::TextEditor& editor, int maxCharacters, const juce::String& allowedCharacters);
} // namespace quorin::node_graph
