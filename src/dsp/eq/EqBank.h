#pragma once

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/EqChainCrossfade.h"
#include "dsp/eq/EqFilter.h"
#include "dsp/eq/EqSoloFilter.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace quorin::node_graph
{
// The equaliser acts twice on the signal. Bank A, in front of the tape
// stages, applies every node as drawn. Bank B, behind them, gives every shelf
// and peak node the opposite gain scaled by the node's pull and the global
// pull, so the emphasis that the tape stages saw is taken out again to the
// chosen degree; low- and high-pass nodes act in bank A only. Each bank ends
// with its solo filter while the solo switch is on and a node is selected.
//
// The banks' filters and solo pairs belong to the engine; these functions run
// one block of a bank over them on the audio thread, reading the node values
// through the bank's own NodeGraphParameters. Nothing here allocates.

template<bool inverseBank>
using EqFilterBank = std::array<EqFilter<double, inverseBank>, static_cast<size_t>(numNodes)>;

// The gain in dB with which bank B meets a shelf or peak of `decibels` in bank
// A: -globalPull x decibels x nodePull.
double pulledGainDecibels(double decibels, double globalPull, double nodePull) noexcept;

// Prepares every filter of a bank (glides at their targets, state cleared) and
// its solo pair.
template<bool inverseBank>
void prepareEqBank(EqFilterBank<inverseBank>& filters, EqSoloFilter& solo, const juce::dsp::ProcessSpec& spec)
{
    for (auto& filter : filters)
        filter.prepare(spec);

    solo.prepare(spec);
}

// Bank A: its filters, the crossfade for its changes to, from and of low- and
// high-pass nodes, and its solo pair.
struct EqBankA
{
    EqFilterBank<false> filters;
    EqChainCrossfade crossfade;
    EqSoloFilter solo;

    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        prepareEqBank<false>(filters, solo, spec);
        crossfade.prepare(spec);
    }
};

// Whether bank A will crossfade its chain in the coming block: a crossfade is
// running, or a node is asked to switch to or from a low- or high-pass, or to
// switch one on or off.
bool eqBankAChangesShape(const NodeGraphParameters& nodes, const EqBankA& bank) noexcept;

// Bank A over the block, in place: the six nodes in series, node 0 first, then
// the solo filter. `applied` receives the node values it applied, for bank B.
// `spreadDelaySamples` is how much longer than the shortest way some of the
// audio may take to bank B (see processEqBankB).
void processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block,
                    std::array<NodeParameters, numNodes>& applied, int spreadDelaySamples);

// Bank B over the block, in place: the six shelf and peak nodes with their
// pulled gains, then the solo filter. The nodes are those of bank A that the
// block's audio went through (`heard`); the pulls are today's. Stages that
// spread the audio over several delays let some of it arrive up to
// `spreadDelaySamples` later: while a change of bank A is on its way
// (`changeOnItsWay`), changes here that could raise that audio wait that long,
// so that nothing louder than either setting is heard while it does.
void processEqBankB(NodeGraphParameters& nodes, EqFilterBank<true>& filters, EqSoloFilter& solo,
                    juce::dsp::AudioBlock<double>& block, const BankAState& heard, bool changeOnItsWay,
                    int spreadDelaySamples);

// For audio that may come from any input sample between `from` and `to` (the
// tape crossfading between reads, the looper, the vibrato): per node the state
// among those it went through that bank B cuts most with today's pulls, and
// the highest input gain; a node that would boost while those states differ
// in shape is left out. Where the audio's way is not known exactly, the banks
// err towards less level: a short dip, never a burst.
BankAState mostCuttingHeard(const BankAHistory& history, std::int64_t from, std::int64_t to,
                            const NodeGraphParameters& pulls) noexcept;

// The banks with nothing between them: bank B follows the node values as they stand.
void processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block);
void processEqBankB(NodeGraphParameters& nodes, EqFilterBank<true>& filters, EqSoloFilter& solo,
                    juce::dsp::AudioBlock<double>& block);
} // namespace quorin::node_graph
