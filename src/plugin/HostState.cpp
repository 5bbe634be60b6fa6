#include "plugin/HostState.h"

#include "parameters/NodeGraphDescriptor.h"
#include "parameters/ValueConversions.h"

#include <cmath>

namespace quorin
{
namespace
{
constexpr int numNodes = node_graph::numNodes;

const juce::Identifier& selectionId()
{
    static const juce::Identifier id{node_graph::NodeGraphDescriptor::selectedFilters.id};
    return id;
}

// A damaged or hand-edited chunk may hold "nan" or "inf" as a parameter value;
// the parameter state would pass it on and the engine would turn every sample
// into NaN. Such a parameter takes its default, as one without a value does.
void dropNonFiniteParameterValues(juce::ValueTree& tree)
{
    static const juce::Identifier parameterType{"PARAM"};
    static const juce::Identifier valueId{"value"};
    for (auto child : tree)
        if (child.hasType(parameterType) && child.hasProperty(valueId) &&
            !std::isfinite(static_cast<double>(child.getProperty(valueId))))
            child.removeProperty(valueId, nullptr);
}
} // namespace

int selectionToMask(const juce::var& selection)
{
    int mask = 0;
    if (const auto* flags = selection.getArray())
        for (int node = 0; node < std::min(numNodes, flags->size()); ++node)
            if (static_cast<bool>(flags->getReference(node)))
                mask |= 1 << node;
    return mask;
}

juce::var maskToSelection(int mask)
{
    juce::Array<juce::var> flags;
    flags.resize(numNodes);
    for (int node = 0; node < numNodes; ++node)
        if ((mask & (1 << node)) != 0)
            flags.set(node, true);
    return flags;
}

void writeHostState(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination)
{
    auto copy = state.copyState();
    auto nonAudio = copy.getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    nonAudio.setProperty(selectionId(), selectionToMask(nonAudio.getProperty(selectionId())), nullptr);

    if (const auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

void readHostState(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Another plug-in's chunk handed to us by mistake must not wipe the session.
    if (!xml->hasTagName(state.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml(*xml);
    dropNonFiniteParameterValues(restored);
    auto nonAudio = restored.getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    const auto mask = static_cast<int>(nonAudio.getProperty(selectionId()));
    nonAudio.setProperty(selectionId(), maskToSelection(mask), nullptr);

    state.replaceState(restored);
}
} // namespace quorin
