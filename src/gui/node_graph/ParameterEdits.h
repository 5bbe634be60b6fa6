#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How the equaliser view hands its edits to the host.
//
// A node drag opens a change gesture on its parameters at mouse-down and closes it at mouse-up, and
// assigns values in between. Every other edit (wheel step, double-click reset, typed or dragged top
// bar value, bypass click) is one complete gesture of its own: begin, the new value, end, the way
// JUCE's attachments report a click. Hosts that record automation only while a parameter is touched
// record these edits too.
namespace quorin::node_graph
{
// Whether two parameter values count as equal: within a float epsilon relative to the larger
// magnitude, or closer than the smallest normal float.
bool isSameParameterValue(float a, float b) noexcept;

// Sets the value (in the parameter's own units) when it differs from the current one; for use
// inside an open gesture.
void assignParameter(juce::AudioParameterFloat& parameter, float value);

// One complete edit with a normalised value, sent whether or not it differs.
void setParameterAsGesture(juce::RangedAudioParameter& parameter, float normalisedValue);

// One complete edit in the parameter's own units, sent only when the value differs.
void assignParameterAsGesture(juce::AudioParameterFloat& parameter, float value);
void assignParameterAsGesture(juce::AudioParameterChoice& parameter, int index);
void assignParameterAsGesture(juce::AudioParameterBool& parameter, bool value);
} // namespace quorin::node_graph
