#pragma once

#include "gui/HeldGestures.h"

#include <juce_audio_processors/juce_audio_processors.h>

// How the equaliser view hands its edits to the host.
//
// A node drag opens a change gesture on its parameters at mouse-down and closes it at mouse-up, and
// assigns values in between. Every other edit (wheel step, double-click reset, typed or dragged top
// bar value, bypass click) is a one-shot edit: its gesture is held open for a moment after the value
// (see HeldGestures), so that hosts recording automation only while a parameter is touched record
// these edits too.
namespace quorin::node_graph
{
// Whether two parameter values count as equal: within a float epsilon relative to the larger
// magnitude, or closer than the smallest normal float.
bool isSameParameterValue(float a, float b) noexcept;

// Sets the value (in the parameter's own units) when it differs from the current one; for use
// inside an open gesture.
void assignParameter(juce::AudioParameterFloat& parameter, float value);

// One-shot edits in the parameter's own units, sent only when the value differs.
void assignParameterHeld(HeldGestures& gestures, juce::AudioParameterFloat& parameter, float value,
                         int holdMs = HeldGestures::oneShotHoldMs);
void assignParameterHeld(HeldGestures& gestures, juce::AudioParameterChoice& parameter, int index);
void assignParameterHeld(HeldGestures& gestures, juce::AudioParameterBool& parameter, bool value);
} // namespace quorin::node_graph
