/*
 * Builds the host parameter layout and resets the state's non-audio child to its defaults; the
 * processor constructor uses both, the layout first and then the reset on the state it created.
 */
#include "plugin/ParameterLayout.h"

#include "parameters/Config.h"
#include "parameters/NodeGraphDescriptor.h"
#include "parameters/ValueConversions.h"

namespace quorin
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Added before the node graph: the order parameters are added is their host order, so swapping
    // these calls renumbers every parameter.
    ConfigurationDescriptor::addAllGroupsToParameterLayout(layout);
    node_graph::nodeGraphDescriptor.addToParameterLayout(layout);
    return layout;
}

void resetNonAudioParameters(juce::ValueTree& state)
{
    using node_graph::NodeGraphDescriptor;

    auto child = state.getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    child.setProperty(NodeGraphDescriptor::soloNode.id, NodeGraphDescriptor::soloNode.defaultValue, nullptr);
    child.setProperty(NodeGraphDescriptor::selectedFilter.id, NodeGraphDescriptor::selectedFilter.defaultValue,
                      nullptr);
    // The running state holds the selection as a flag array; only the host chunk stores it as a
    // bit mask.
    child.setProperty(NodeGraphDescriptor::selectedFilters.id, node_graph::makeEmptySelection(), nullptr);
    child.setProperty(NodeGraphDescriptor::sSelectedTab, 0, nullptr);
}
} // namespace quorin
