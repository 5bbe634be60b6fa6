#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin::node_graph
{
// Gives a text editor in which a top-bar value is typed its look and its input rules: pale text
// and selection on the bar with nothing drawn around it, left-aligned where the shown value
// starts, one line of at most `maxCharacters` of `allowedCharacters`, always wholly in sight (see
// fitValueText). Call it once the editor has its text.
void styleValueTextEditor(juce::TextEditor& editor, int maxCharacters, const juce::String& allowedCharacters);

// A value box is only as wide as the values it shows, narrower than the longest number that may be
// typed into it: the editor's font is narrowed, never widened, until the whole text fits its
// width. styleValueTextEditor makes the editor do this on every change typed; call it after
// setting a text without a notification, or a new size or font.
void fitValueText(juce::TextEditor& editor);

// Whether `press` is the second press of a double-click of the left button, which opens a value's
// text box there and then, as the desktop's own controls open theirs. JUCE reports a double-click
// only at the second release, and only when the second press is let go within 0.3 s and has not
// moved 4 pixels: a hand that held it a moment, or moved a little with it, opened nothing, and what
// it typed next went elsewhere. The rest of such a press (drag, release) must be left alone.
bool opensValueTextBox(const juce::MouseEvent& press);
} // namespace quorin::node_graph
