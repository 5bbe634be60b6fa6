/*
 * Runs bank A over one block in place: the six nodes in series, then the solo filter, while
 * recording in a BankACourse how each node and pull treats the audio from the block's first sample
 * on. Per-node values and pull targets are read first. A node switching to or from a low- or
 * high-pass, or on or off, starts the chain crossfade, which begins only when no crossfade is
 * running. The block is then cut into pieces the outgoing chain can hold. `prepare` must run
 * before any block, since it resets the pull glides and marks them unknown.
 */
#include "dsp/eq/EqBank.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// What a node asked for applies to the audio as the second bank sees it.
Emphasis emphasisOf(const NodeParameters& node) noexcept
{
    const auto type = static_cast<sFilterTypesEnum>(node.type);
    // A bypassed node, or one that is not a shelf or peak, is recorded with 0 dB, so bank B has
    // nothing of it to undo.
    return {type, node.frequency, node.quality, node.bypass || !isShelfOrPeak(type) ? 0.0 : node.gain};
}
} // namespace

void EqBankA::prepare(const juce::dsp::ProcessSpec& spec)
{
    for (auto& filter : filters)
        filter.prepare(spec);
    solo.prepare(spec);
    crossfade.prepare(spec);
    for (auto& pull : pulls)
        pull.reset(glideSamples(spec.sampleRate));
    // The next block then sets each pull straight to its target instead of gliding there from a
    // stale value.
    pullsKnown = false;
}

int eqBankAShapeChangeSamples(const NodeGraphParameters& nodes, const EqBankA& bank) noexcept
{
    const auto left = bank.crossfade.isRunning() ? bank.crossfade.samplesLeft() : 0;
    for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
    {
        const auto node = nodes.getNodeParameters(static_cast<int>(index));
        if (bank.filters[index].switchesPassShape(static_cast<sFilterTypesEnum>(node.type), node.bypass))
            return left + bank.crossfade.length();
    }
    return left;
}

void processSolo(const NodeGraphParameters& nodes, EqSoloFilter& solo,
                 const juce::dsp::ProcessContextReplacing<double>& context)
{
    if (!nodes.getSoloNodeSnapshot())
        return;

    const auto selected = nodes.getSelectedIndexSnapshot();
    // A selection out of range leaves the block unfiltered rather than designing from an invalid
    // node.
    if (selected < 0 || selected >= numNodes)
        return;

    const auto node = nodes.getNodeParameters(selected);
    solo.design(node.type, node.frequency, node.quality);
    solo.process(context);
}

bool processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block,
                    BankACourse& course)
{
    auto& crossfade = bank.crossfade;
    const auto globalPull = static_cast<double>(nodes.globalPull->get());
    auto& values = course.settings.nodes;
    bool switchesPassShape = false;
    auto pullsChanged = false;
    for (size_t index = 0; index < values.size(); ++index)
    {
        auto& node = values[index];
        node = nodes.getNodeParameters(static_cast<int>(index));
        auto& pull = bank.pulls[index];
        const auto pullTarget = globalPull * static_cast<double>(nodes.nodes[index].pull->get());
        // Compared before the target is set below, since afterwards the two would always match.
        pullsChanged = pullsChanged || pullTarget != pull.getTargetValue();
        if (bank.pullsKnown)
            pull.setTargetValue(pullTarget);
        else
            pull.setCurrentAndTargetValue(pullTarget);
        course.pulls[index] = pull.course();
        const auto& filter = bank.filters[index];
        const auto type = static_cast<sFilterTypesEnum>(node.type);
        if (!filter.switchesPassShape(type, node.bypass))
            continue;

        // One crossfade at a time: a further switch waits until it has ended.
        if (crossfade.isRunning())
        {
            // The node is held at what its filter has now, and that held value is what the course
            // records; the switch is read again on a later block.
            node.type = static_cast<int>(filter.getType());
            node.bypass = !filter.isOn();
        }
        else
        {
            switchesPassShape = true;
        }
    }

    // The chain crossfade carries the old emphasis out and the new one in
    // along its fade; the second bank follows the same way.
    std::array<HeardNode, numNodes> before;
    if (switchesPassShape)
    {
        // Taken before `start` so that each node's course reflects the old values the crossfade
        // carries out.
        for (size_t index = 0; index < before.size(); ++index)
            before[index] = bank.filters[index].course().at(-1.0);
        crossfade.start(bank.filters);
    }

    // While a crossfade runs the block goes in pieces the outgoing chain can hold.
    const auto numSamples = block.getNumSamples();
    // The floor of 1 keeps `start` advancing even if the capacity is 0; for example, a capacity of
    // 256 over 512 samples gives two pieces.
    const auto pieceLength = crossfade.isRunning() ? std::max<size_t>(1, crossfade.capacity()) : numSamples;
    for (size_t start = 0; start < numSamples; start += pieceLength)
    {
        auto piece = block.getSubBlock(start, std::min(pieceLength, numSamples - start));
        const auto crossfading = crossfade.isRunning();
        if (crossfading)
            crossfade.runOutgoing(piece);

        // Resting nodes wait to run together, until a moving one must take the audio they made.
        std::array<EqFilter<double, false>*, numNodes> resting;
        size_t numResting = 0;
        const auto runResting = [&]
        {
            if (numResting == 0)
                return;
            EqFilter<double, false>::runRestingInSeries(resting.data(), numResting, piece);
            numResting = 0;
        };
        for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
        {
            auto& filter = bank.filters[index];
            const auto& node = values[index];
            const auto gainFactor = static_cast<float>(gainFactorOf(node.gain));
            const auto type = static_cast<sFilterTypesEnum>(node.type);
            // The crossfade carries every node from its old values to its new ones at once.
            if (switchesPassShape && start == 0)
                filter.jumpTo(node.frequency, node.quality, gainFactor, type, node.bypass);
            else
                filter.setParameters(node.frequency, node.quality, gainFactor, type, node.bypass);
            if (start == 0)
                course.nodes[index] = switchesPassShape
                                          ? NodeCourse::crossfading(before[index], emphasisOf(node), crossfade.length())
                                          : filter.course();
            const auto role = filter.startBlock();
            // Queued resting nodes keep their series order, because they are flushed just before
            // any moving node runs. A role that neither rests nor moves is not run at all.
            if (role == EqFilter<double, false>::BlockRole::rests)
            {
                resting[numResting++] = &filter;
                continue;
            }
            if (role == EqFilter<double, false>::BlockRole::moves)
            {
                runResting();
                filter.run(piece, role);
            }
        }
        runResting();

        if (crossfading)
            crossfade.mixInto(piece);
    }
    // An empty block skips the piece loop, so each node's course is taken from its filter
    // directly.
    if (numSamples == 0)
        for (size_t index = 0; index < static_cast<size_t>(numNodes); ++index)
            course.nodes[index] = bank.filters[index].course();

    auto changed = switchesPassShape || pullsChanged || !bank.pullsKnown;
    for (auto& filter : bank.filters)
        changed = filter.takeChange() || changed;
    for (auto& pull : bank.pulls)
        pull.skip(static_cast<int>(numSamples));
    bank.pullsKnown = true;

    const juce::dsp::ProcessContextReplacing<double> context(block);
    processSolo(nodes, bank.solo, context);
    return changed;
}

void processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block)
{
    // The course is filled in and then discarded.
    BankACourse unused;
    processEqBankA(nodes, bank, block, unused);
}
} // namespace quorin::node_graph
