#pragma once

#include "gui/HeldGestures.h"
#include "gui/node_graph/EqualizerComponent.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the top bar's group controls do to the selected equaliser nodes.
//
// The four edit actions take the number a group label hands on (dragged or typed): how far the
// reference node should have moved since the group was selected. The difference to the offset the
// equaliser view keeps is shifted onto every selected node at once, limited so that no node leaves
// its range: the node that reaches an end first stops the whole group, the others keep their
// distances (for frequency, their ratios). The actions write neither the offsets nor the labels;
// the parameter changes come back through the node graph panel, which updates the offsets.
//
// Each value goes out inside its parameter's gesture of `gestures`: the gesture of a label drag
// (see GroupLabelGestures), or else one held open for a moment after the edit.
namespace quorin::node_graph
{
// Octaves: every selected node's frequency times 2^shift.
void applyFrequencyEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float octaves);
void applyQualityEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float quality);
void applyGainEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float decibels);
// In pull's own units (0 .. 1).
void applyPullEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float pull);

// Bypasses (button on) or restores (off) every selected node; the others keep their bypass.
void applyBypassClick(const juce::Button& bypassButton, NodeGraphParameters& parameters, HeldGestures& gestures);

// Writes the button's state into the solo switch.
void applySoloState(const juce::Button& soloButton, NodeGraphParameters& parameters);

// Which parameter of a node a group label edits.
using ParameterOfNode = juce::AudioParameterFloat* NodeAudioParameters::*;

// Keeps the gestures of one parameter of the selected nodes open while a group label is dragged,
// from press to release, so that a drag is one gesture per node however long it pauses. Listens to
// the label's mouse; the gestures must outlive it.
class GroupLabelGestures : public juce::MouseListener
{
public:
    GroupLabelGestures(HeldGestures& gestures, NodeGraphParameters& parameters, ParameterOfNode parameterOfNode);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    HeldGestures& gestures;
    NodeGraphParameters& parameters;
    const ParameterOfNode parameterOfNode;
    // The nodes whose gesture the press opened, even should the selection change before release.
    std::array<bool, numNodes> dragging{};
};
} // namespace quorin::node_graph
