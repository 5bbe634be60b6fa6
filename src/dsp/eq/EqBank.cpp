#include "dsp/eq/EqBank.h"

#include <algorithm>
#include <array>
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

bool eqBankAChangesShape(const NodeGraphParameters& nodes, const EqBankA& bank) noexcept
{
    if (bank.crossfade.isRunning())
        return true;

    for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
    {
        const auto node = nodes.getNodeParameters(static_cast<int>(index));
        if (bank.filters[index].switchesPassShape(static_cast<sFilterTypesEnum>(node.type), node.bypass))
            return true;
    }
    return false;
}

void processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block,
                    int pathDelaySamples)
{
    auto& crossfade = bank.crossfade;
    std::array<NodeParameters, numNodes> values;
    bool switchesPassShape = false;
    for (size_t index = 0; index < values.size(); ++index)
    {
        auto& node = values[index];
        node = nodes.getNodeParameters(static_cast<int>(index));
        const auto& filter = bank.filters[index];
        const auto type = static_cast<sFilterTypesEnum>(node.type);
        if (!filter.switchesPassShape(type, node.bypass))
            continue;

        // One crossfade at a time: a further switch waits until it has ended.
        if (crossfade.isRunning())
        {
            node.type = static_cast<int>(filter.getType());
            node.bypass = !filter.isOn();
        }
        else
        {
            switchesPassShape = true;
        }
    }
    if (switchesPassShape)
        crossfade.start(bank.filters);

    // While a crossfade runs the block goes in pieces the outgoing chain can hold.
    const auto numSamples = block.getNumSamples();
    const auto pieceLength = crossfade.isRunning() ? std::max<size_t>(1, crossfade.capacity()) : numSamples;
    for (size_t start = 0; start < numSamples; start += pieceLength)
    {
        auto piece = block.getSubBlock(start, std::min(pieceLength, numSamples - start));
        const juce::dsp::ProcessContextReplacing<double> context(piece);
        const auto crossfading = crossfade.isRunning();
        if (crossfading)
            crossfade.runOutgoing(piece);

        for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
        {
            auto& filter = bank.filters[index];
            const auto& node = values[index];

            // A node that changes type fades a new boost in only once bank B's
            // matching cut can be in place, whatever delays lie between the banks;
            // a new cut comes at once, ahead of bank B's boost, which waits.
            filter.setDelays(0, pathDelaySamples);
            filter.setParameters(node.frequency, node.quality, static_cast<float>(eqGainFactor(node.gain)),
                                 static_cast<sFilterTypesEnum>(node.type), node.bypass);
            filter.process(context);
        }

        if (crossfading)
            crossfade.mixInto(piece);
    }

    const juce::dsp::ProcessContextReplacing<double> context(block);
    applySolo(nodes, bank.solo, context);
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
