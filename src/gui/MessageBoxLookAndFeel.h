#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// JUCE's look for a message box, with its icon (the warning triangle, the question or information
// disc) drawn whole inside the box, in the column the box keeps beside its text. JUCE's own draws
// the icon larger than that column and from outside the box's top-left corner, so the box's edges
// cut it and the text runs over it.
class MessageBoxLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    // The column JUCE's message box keeps free for its icon, left of its text.
    static constexpr int iconColumnWidth = 80;
    // Space around the icon inside that column and below the box's top edge.
    static constexpr int iconMargin = 14;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
};
} // namespace quorin
