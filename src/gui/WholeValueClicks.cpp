/*
 * One shared, stateless mouse listener. Each of its four callbacks funnels into a single check:
 * when the event is the second or later click of a multiple click and came from a text editor,
 * that editor selects all of its text.
 */
#include "gui/WholeValueClicks.h"

namespace quorin
{
WholeValueClicks& WholeValueClicks::instance()
{
    // A function-local static: built on the first call and shared by every caller until the
    // program ends.
    static WholeValueClicks clicks;
    return clicks;
}

void WholeValueClicks::mouseDown(const juce::MouseEvent& event)
{
    selectAllOnRepeatedClick(event);
}

void WholeValueClicks::mouseDrag(const juce::MouseEvent& event)
{
    selectAllOnRepeatedClick(event);
}

void WholeValueClicks::mouseUp(const juce::MouseEvent& event)
{
    selectAllOnRepeatedClick(event);
}

void WholeValueClicks::mouseDoubleClick(const juce::MouseEvent& event)
{
    selectAllOnRepeatedClick(event);
}

void WholeValueClicks::selectAllOnRepeatedClick(const juce::MouseEvent& event)
{
    // A lone click returns here, so the editor's own caret placement stands.
    if (event.getNumberOfClicks() < 2)
        return;
    if (auto* editor = dynamic_cast<juce::TextEditor*>(event.eventComponent))
        editor->selectAll();
}
} // namespace quorin
