#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorin
{
// All 125 host parameters in host order: the seven parameter groups, then the
// six equaliser nodes.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Gives the "NonAudioParameters" child of a fresh state its defaults: no solo,
// no node selected, the first tab.
void resetNonAudioParameters(juce::ValueTree& state);
} // namespace quorin
