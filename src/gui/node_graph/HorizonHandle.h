#pragma once

#include "gui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin::node_graph
{
// The dot of one equaliser node. It draws its idle, selected, solo, bypassed and hovered states and
// hands every press, drag, release, double-click and wheel event unchanged to its parent, the
// equaliser view, which does all the work. The node graph panel writes the three flags.
class HorizonHandle : public juce::Component
{
public:
    HorizonHandle();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    juce::Colour mIdleColour = colours::GRAPH_DOT_IDLE;
    juce::Colour mIdleBorderColour = colours::GRAPH_DOT_IDLE_BORDER;
    juce::Colour mActiveColour = colours::GRAPH_DOT_ACTIVE;
    juce::Colour mActiveBorderColour = colours::GRAPH_DOT_ACTIVE_BORDER;
    bool mSelected = false;
    bool mBypassed = false;
    bool mSolo = false; // the solo switch as the selection callbacks last saw it

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HorizonHandle)
};
} // namespace quorin::node_graph
