#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace test
{
// Sets the parameter `id` of `state` to `value` in its own units (Hz, dB, ms, ...) as a host does:
// normalised, and notifying the host. An id the state does not have throws, so that a test fails
// naming it instead of crashing.
inline void setParameter(juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter(id);
    if (parameter == nullptr)
        throw std::invalid_argument(("no parameter \"" + id + "\"").toStdString());
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}
} // namespace test
