#pragma once

#include "parameters/Config.h"
#include "parameters/NodeGraphDescriptor.h"
#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace test
{
// The plug-in's complete host parameter layout: the seven groups, then the 36 equaliser node
// parameters, in host order.
inline juce::AudioProcessorValueTreeState::ParameterLayout makePluginParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    quorin::ConfigurationDescriptor::addAllGroupsToParameterLayout(layout);
    quorin::node_graph::nodeGraphDescriptor.addToParameterLayout(layout);
    return layout;
}
} // namespace test
