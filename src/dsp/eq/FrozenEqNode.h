#pragma once

#include "dsp/eq/EqNodeDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <cstddef>

namespace quorin::node_graph
{
// A node's design and state frozen where they stood: the outgoing side of a
// chain crossfade. A node caught trading one shelf or peak for another keeps
// the leaving one too, in series in front of its design, as it was heard.
struct FrozenEqNode
{
    static constexpr size_t maximumChannels = 4;

    SvfCoefficients design;
    // The share of the design against the dry input: 0 for a node that is off.
    double wet = 0.0;
    double state[maximumChannels][2]{};

    bool hasLeaving = false;
    SvfCoefficients leavingDesign;
    double leavingState[maximumChannels][2]{};

    // Filters the block in place; channels past the kept ones pass unchanged.
    void process(const juce::dsp::AudioBlock<double>& block) noexcept;
};
} // namespace quorin::node_graph
