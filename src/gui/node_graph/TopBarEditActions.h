#pragma once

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
namespace quorin::node_graph
{
// Octaves: every selected node's frequency times 2^shift.
void applyFrequencyEdit(EqualizerComponent& equalizer, float octaves);
void applyQualityEdit(EqualizerComponent& equalizer, float quality);
void applyGainEdit(EqualizerComponent& equalizer, float decibels);
// In pull's own units (0 .. 1).
void applyPullEdit(EqualizerComponent& equalizer, float pull);

// Bypasses (button on) or restores (off) every selected node; the others keep their bypass.
void applyBypassClick(const juce::Button& bypassButton, NodeGraphParameters& parameters);

// Writes the button's state into the solo switch.
void applySoloState(const juce::Button& soloButton, NodeGraphParameters& parameters);
} // namespace quorin::node_graph
