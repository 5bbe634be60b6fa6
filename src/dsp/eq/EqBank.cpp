#include "dsp/eq/EqBank.h"

#include <cmath>

namespace quorin::node_graph
{
namespace
{
bool isPass(sFilterTypesEnum type) noexcept
{
    return type == sFilterTypesEnum::lowPass || type == sFilterTypesEnum::highPass;
}

// The solo switch and the selection are read once, so a switch that flips
// during the block can never apply a pair that was not designed.
void applySolo(NodeGraphParameters& nodes, EqSoloFilter& solo,
               const juce::dsp::ProcessContextReplacing<double>& context)
{
    if (!nodes.getSoloNodeSnapshot())
        return;

    const auto selected = nodes.getSelectedIndexSnapshot();
    if (selected < 0 || selected >= numNodes)
        return;

    const auto node = nodes.getNodeParameters(selected);
    solo.design(node.type, node.frequency, node.quality);
    solo.process(context);
}
} // namespace

double eqGainFactor(double decibels) noexcept
{
    return decibels > -100.0 ? std::pow(10.0, decibels / 20.0) : 0.0;
}

double pulledGainDecibels(double decibels, double globalPull, double nodePull) noexcept
{
    return -globalPull * decibels * nodePull;
}

void processEqBankA(NodeGraphParameters& nodes, EqFilterBank<false>& filters, EqSoloFilter& solo,
                    juce::dsp::AudioBlock<double>& block, int pathDelaySamples)
{
    const juce::dsp::ProcessContextReplacing<double> context(block);

    for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
    {
        auto& filter = filters[index];
        const auto node = nodes.getNodeParameters(static_cast<int>(index));
        const auto type = static_cast<sFilterTypesEnum>(node.type);

        // A node that changes type fades its new design in only once bank B has
        // faded the old one out behind the delays between the banks.
        filter.setDelays(0, pathDelaySamples);
        filter.setParameters(node.frequency, node.quality, static_cast<float>(eqGainFactor(node.gain)), type,
                             node.bypass);
        filter.process(context);
    }

    applySolo(nodes, solo, context);
}

void processEqBankB(NodeGraphParameters& nodes, EqFilterBank<true>& filters, EqSoloFilter& solo,
                    juce::dsp::AudioBlock<double>& block, int pathDelaySamples)
{
    const juce::dsp::ProcessContextReplacing<double> context(block);
    const auto globalPull = static_cast<double>(nodes.globalPull->get());

    for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
    {
        auto& filter = filters[index];
        const auto node = nodes.getNodeParameters(static_cast<int>(index));
        const auto type = static_cast<sFilterTypesEnum>(node.type);
        const auto nodePull = static_cast<double>(nodes.nodes[index].pull->get());
        const auto pulled = pulledGainDecibels(static_cast<double>(node.gain), globalPull, nodePull);

        // Bank B raises a gain only once the audio bank A treated the old way
        // has passed the delays between the banks; it lowers at once. Pull never
        // undoes a low- or high-pass: those act in bank A only, so here they are
        // off.
        filter.setDelays(pathDelaySamples, 0);
        filter.setParameters(node.frequency, node.quality, static_cast<float>(eqGainFactor(pulled)), type,
                             node.bypass || isPass(type));
        filter.process(context);
    }

    applySolo(nodes, solo, context);
}
} // namespace quorin::node_graph
