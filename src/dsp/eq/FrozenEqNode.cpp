/*
 * Runs a frozen node over a block in place: the leaving section first, if any, at full strength,
 * then the node's own design, blended by wet with what reached it.
 */
#include "dsp/eq/FrozenEqNode.h"

#include <algorithm>

namespace quorin::node_graph
{
void FrozenEqNode::process(const juce::dsp::AudioBlock<double>& block) noexcept
{
    const auto numChannels = std::min(block.getNumChannels(), maximumChannels);
    if (hasLeaving)
    {
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = block.getChannelPointer(channel);
            auto& s = leavingState[channel];
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                samples[i] = svfStep(leavingDesign, samples[i], s[0], s[1]);
        }
    }

    // With wet at 0 the design's states are not stepped, so they stay where they were frozen.
    if (wet == 0.0)
        return;

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer(channel);
        auto& s = state[channel];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto x = samples[i];
            const auto y = svfStep(design, x, s[0], s[1]);
            // With wet 0.25, an input of 1 and a design output of 0.2 give 1 + 0.25 × (0.2 − 1) =
            // 0.8.
            samples[i] = wet == 1.0 ? y : x + wet * (y - x);
        }
    }
}
} // namespace quorin::node_graph
