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
// stages, applies every node as drawn; bank B, behind them (EqBankB), gives
// every shelf and peak node the opposite gain scaled by the node's pull and
// the global pull. Each bank ends with its solo filter while the solo switch
// is on and a node is selected.
//
// Bank A's filters, crossfade and solo pair belong to the engine; the
// functions here run one block of it on the audio thread, reading the node
// values through its own NodeGraphParameters. Nothing here allocates.

using EqFilterBank = std::array<EqFilter<double, false>, static_cast<size_t>(numNodes)>;

// Bank A: its filters, the crossfade for its changes to, from and of low- and
// high-pass nodes, and its solo pair.
struct EqBankA
{
    EqFilterBank filters;
    EqChainCrossfade crossfade;
    EqSoloFilter solo;
    // Each node's pull (the global pull times its own) gliding as the audio
    // passes, for bank B to meet the audio with.
    std::array<TracedGlide, static_cast<size_t>(numNodes)> pulls;
    bool pullsKnown = false;

    // Prepares every filter (glides at their targets, state cleared), the crossfade and the solo pair.
    void prepare(const juce::dsp::ProcessSpec& spec);
};

// How many samples from now bank A may still crossfade its chain: what is left
// of a running crossfade, and a whole one more when a node is asked to switch
// to or from a low- or high-pass, or to switch one on or off (it starts when
// the running one has ended). Counted in samples, not in blocks, so that a
// wait for it ends at the same sample however the blocks are cut.
int eqBankAShapeChangeSamples(const NodeGraphParameters& nodes, const EqBankA& bank) noexcept;

// Bank A over the block, in place: the six nodes in series, node 0 first, then
// the solo filter. `course` receives, for every node, how it treats the audio
// from the block's first sample on, its values as asked for, and the course of
// its pull; returns whether anything was asked anew since the block before.
bool processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block,
                    BankACourse& course);

// Bank A alone, for audio that goes nowhere behind it.
void processEqBankA(NodeGraphParameters& nodes, EqBankA& bank, juce::dsp::AudioBlock<double>& block);

// A bank's solo filter over the block, while the solo switch is on and a node
// is selected. The switch and the selection are read once, so a switch that
// flips during the block can never apply a pair that was not designed.
void processSolo(const NodeGraphParameters& nodes, EqSoloFilter& solo,
                 const juce::dsp::ProcessContextReplacing<double>& context);
} // namespace quorin::node_graph
