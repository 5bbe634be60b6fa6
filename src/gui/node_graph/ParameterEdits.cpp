/*
 * Writes parameter values in their own units, but only when the new value differs from the current
 * one. A write either goes straight to the host inside a gesture that is already open, or goes
 * through HeldGestures as a one-shot edit. The float comparison below decides what counts as the
 * same value.
 */
#include "gui/node_graph/ParameterEdits.h"

#include <cmath>
#include <limits>

namespace quorin::node_graph
{
bool isSameParameterValue(float a, float b) noexcept
{
    // The absolute floor covers values at or near zero, where the relative bound shrinks to
    // nothing: 0 and 1e-40 fail the relative test but differ by less than the smallest normal
    // float, so they count as equal.
    const auto difference = std::abs(a - b);
    return difference < std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * juce::jmax(std::abs(a), std::abs(b));
}

void assignParameter(juce::AudioParameterFloat& parameter, float value)
{
    if (!isSameParameterValue(parameter.get(), value))
        parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
}

void assignParameterHeld(HeldGestures& gestures, juce::AudioParameterFloat& parameter, float value, int holdMs)
{
    if (!isSameParameterValue(parameter.get(), value))
        gestures.setHeld(parameter, parameter.convertTo0to1(value), holdMs);
}

void assignParameterHeld(HeldGestures& gestures, juce::AudioParameterChoice& parameter, int index)
{
    // Choices compare by index, so no tolerance is needed; the index is normalised through the
    // choice's own range.
    if (parameter.getIndex() != index)
        gestures.setHeld(parameter, parameter.convertTo0to1(static_cast<float>(index)));
}

void assignParameterHeld(HeldGestures& gestures, juce::AudioParameterBool& parameter, bool value)
{
    if (parameter.get() != value)
        gestures.setHeld(parameter, value ? 1.0f : 0.0f);
}
} // namespace quorin::node_graph
