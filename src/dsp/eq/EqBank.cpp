#include "dsp/eq/EqBank.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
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
                    std::array<NodeParameters, numNodes>& applied, int spreadDelaySamples)
{
    auto& crossfade = bank.crossfade;
    const auto globalPull = static_cast<double>(nodes.globalPull->get());
    auto& values = applied;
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
            // matching cut is in place for the audio that takes the longest way.
            // Without pull bank B has no cut to wait for: it fades in at once.
            const auto pulled = globalPull * static_cast<double>(nodes.nodes[index].pull->get()) != 0.0;
            filter.setDelays(0, pulled ? spreadDelaySamples : 0);
            const auto gainFactor = static_cast<float>(gainFactorOf(node.gain));
            const auto type = static_cast<sFilterTypesEnum>(node.type);
            // The crossfade carries every node from its old values to its new ones at once.
            if (switchesPassShape && start == 0)
                filter.jumpTo(node.frequency, node.quality, gainFactor, type, node.bypass);
            else
                filter.setParameters(node.frequency, node.quality, gainFactor, type, node.bypass);
            filter.process(context);
        }

        if (crossfading)
            crossfade.mixInto(piece);
    }

    const juce::dsp::ProcessContextReplacing<double> context(block);
    applySolo(nodes, bank.solo, context);
}

void processEqBankB(NodeGraphParameters& nodes, EqFilterBank<true>& filters, EqSoloFilter& solo,
                    juce::dsp::AudioBlock<double>& block, const BankAState& heard, bool changeOnItsWay,
                    int spreadDelaySamples)
{
    const juce::dsp::ProcessContextReplacing<double> context(block);
    const auto globalPull = static_cast<double>(nodes.globalPull->get());

    for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
    {
        // The pull acts at once: it changes only this bank. Everything else
        // follows bank A as the audio in hand went through it. Pull never
        // undoes a low- or high-pass: those act in bank A only, so here they
        // are off.
        const auto& node = heard.nodes[index];
        const auto type = static_cast<sFilterTypesEnum>(node.type);
        const auto nodePull = static_cast<double>(nodes.nodes[index].pull->get());
        const auto pulled = pulledGainDecibels(static_cast<double>(node.gain), globalPull, nodePull);

        // Where a stage spreads the audio over several delays, some of it may
        // still have gone through other settings: a change that could make that
        // audio louder waits for it. A change of the pull alone meets audio that
        // all went through the same nodes, and acts at once.
        auto& filter = filters[index];
        filter.setDelays(changeOnItsWay ? spreadDelaySamples : 0, 0);
        filter.setParameters(node.frequency, node.quality, static_cast<float>(gainFactorOf(pulled)), type,
                             node.bypass || isPass(type));
        filter.process(context);
    }

    applySolo(nodes, solo, context);
}

BankAState mostCuttingHeard(const BankAHistory& history, std::int64_t from, std::int64_t to,
                            const NodeGraphParameters& pulls) noexcept
{
    const auto globalPull = static_cast<double>(pulls.globalPull->get());
    const auto pulledDecibels = [&](const NodeParameters& node, size_t index)
    {
        if (node.bypass || isPass(static_cast<sFilterTypesEnum>(node.type)))
            return 0.0;
        const auto nodePull = static_cast<double>(pulls.nodes[index].pull->get());
        return pulledGainDecibels(static_cast<double>(node.gain), globalPull, nodePull);
    };

    BankAState most;
    std::array<bool, numNodes> shapesDiffer{};
    bool first = true;
    history.forEachBetween(from, to,
                           [&](const BankAState& state)
                           {
                               if (first)
                               {
                                   most = state;
                                   first = false;
                                   return;
                               }
                               most.inputGain = std::max(most.inputGain, state.inputGain);
                               for (size_t index = 0; index < most.nodes.size(); ++index)
                               {
                                   const auto& node = state.nodes[index];
                                   auto& chosen = most.nodes[index];
                                   shapesDiffer[index] = shapesDiffer[index] || node.type != chosen.type ||
                                                         node.frequency != chosen.frequency ||
                                                         node.quality != chosen.quality;
                                   // On a tie the newer state wins, as it would for a single read.
                                   if (pulledDecibels(node, index) <= pulledDecibels(chosen, index))
                                       chosen = node;
                               }
                           });

    // A boost here undoes a cut in front of the tape only where that cut was:
    // while the audio may have gone through cuts of other shapes, no boost.
    for (size_t index = 0; index < most.nodes.size(); ++index)
        if (shapesDiffer[index] && pulledDecibels(most.nodes[index], index) > 0.0)
            most.nodes[index].bypass = true;
    return most;
}

void processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block)
{
    std::array<NodeParameters, numNodes> applied;
    processEqBankA(nodes, bank, block, applied, 0);
}

void processEqBankB(NodeGraphParameters& nodes, EqFilterBank<true>& filters, EqSoloFilter& solo,
                    juce::dsp::AudioBlock<double>& block)
{
    BankAState asTheyStand;
    for (size_t index = 0; index < asTheyStand.nodes.size(); ++index)
        asTheyStand.nodes[index] = nodes.getNodeParameters(static_cast<int>(index));
    processEqBankB(nodes, filters, solo, block, asTheyStand, false, 0);
}
} // namespace quorin::node_graph
