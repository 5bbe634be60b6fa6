#include "gui/node_graph/TopBarEditActions.h"

#include "gui/node_graph/ParameterEdits.h"

#include <cmath>

namespace quorin::node_graph
{
namespace
{
using ParameterOfNode = juce::AudioParameterFloat* NodeAudioParameters::*;

template<typename Action>
void forEachSelectedNode(NodeGraphParameters& parameters, Action&& action)
{
    for (int node = 0; node < numNodes; ++node)
        if (parameters.selection.isSelected(node))
            action(parameters.nodes[static_cast<size_t>(node)]);
}

// Adds one shift to the parameter of every selected node, limited so that none leaves its range.
void shiftAdditively(NodeGraphParameters& parameters, ParameterOfNode parameterOfNode, float shift)
{
    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            const auto& parameter = *(node.*parameterOfNode);
                            const auto current = parameter.get();
                            shift = parameter.range.getRange().clipValue(current + shift) - current;
                        });

    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            auto& parameter = *(node.*parameterOfNode);
                            setParameterAsGesture(parameter, parameter.convertTo0to1(parameter.get() + shift));
                        });
}
} // namespace

void applyFrequencyEdit(EqualizerComponent& equalizer, float octaves)
{
    auto& parameters = equalizer.mNodeGraphParameters;
    auto shift = octaves - equalizer.mFrequencyOffset;

    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            const auto current = node.frequency->get();
                            const auto shifted = node.frequency->range.getRange().clipValue(current * std::exp2(shift));
                            shift = std::log2(shifted / current);
                        });

    const auto factor = std::exp2(shift);
    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            auto& frequency = *node.frequency;
                            setParameterAsGesture(frequency, frequency.convertTo0to1(frequency.get() * factor));
                        });
}

void applyQualityEdit(EqualizerComponent& equalizer, float quality)
{
    shiftAdditively(equalizer.mNodeGraphParameters, &NodeAudioParameters::quality, quality - equalizer.mQualityOffset);
}

void applyGainEdit(EqualizerComponent& equalizer, float decibels)
{
    shiftAdditively(equalizer.mNodeGraphParameters, &NodeAudioParameters::gain, decibels - equalizer.mGainOffset);
}

void applyPullEdit(EqualizerComponent& equalizer, float pull)
{
    shiftAdditively(equalizer.mNodeGraphParameters, &NodeAudioParameters::pull, pull - equalizer.mPullOffset);
}

void applyBypassClick(const juce::Button& bypassButton, NodeGraphParameters& parameters)
{
    const auto bypassed = bypassButton.getToggleState();
    forEachSelectedNode(parameters, [&](const NodeAudioParameters& node)
                        { setParameterAsGesture(*node.bypass, bypassed ? 1.0f : 0.0f); });
}

void applySoloState(const juce::Button& soloButton, NodeGraphParameters& parameters)
{
    parameters.soloNode = soloButton.getToggleState();
}
} // namespace quorin::node_graph
