#pragma once

#include "plugin/HeldHostValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorin
{
// The host session chunk: the whole parameter state as JUCE's binary XML
// wrapper. The equaliser's node selection travels as a bit mask (bit i set
// when node i is selected) and is an array of six flags in the running state.

int selectionToMask(const juce::var& selection);
juce::var maskToSelection(int mask);

// Writes the parameters' values, each as `held` has it where it holds one (the host's last word, not
// yet heard by the engine), else as the parameter holds it.
void writeHostState(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination,
                    const HeldHostValues* held = nullptr);

// Replaces the state with the chunk's and tells whether it did. A chunk that
// is not ours or not whole (too short, another magic, a length that runs past
// the bytes given, XML that is cut short, not well-formed or not strict UTF-8,
// another root) changes nothing, and so does one that holds a document type or
// passes the limits of what a session can hold (readSessionText). What is
// restored is only what a session of ours holds. Bytes behind a whole chunk are
// a host's padding. A chunk that is read begins a load of `held` (HeldHostValues::stateLoadBegins)
// before the first parameter changes.
bool readHostState(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes,
                   HeldHostValues* held = nullptr);
} // namespace quorin
