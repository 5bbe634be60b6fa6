/*
 * Cross-fades the bank's output from a frozen copy of its chain to the live chain. Each block,
 * runOutgoing filters a copy of the bank's input through the frozen nodes into the outgoing
 * buffer. mixInto then blends that buffer into the live output with a per-sample linear weight
 * that ramps from 0 to 1. mixInto reads the outgoing buffer by sample index, so runOutgoing must
 * see the same block first.
 */
#include "dsp/eq/EqChainCrossfade.h"

#include "dsp/Invariant.h"
#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
void EqChainCrossfade::prepare(const juce::dsp::ProcessSpec& spec)
{
    outgoing.setSize(static_cast<int>(maximumChannels),
                     static_cast<int>(std::max<juce::uint32>(1, spec.maximumBlockSize)));
    lengthSamples = glideSamples(spec.sampleRate);
    share.reset(lengthSamples);
    // The ramp starts at 1, so before any start() isRunning() is false and mixInto leaves the live
    // output unchanged.
    share.setCurrentAndTargetValue(1.0);
    left = 0;
}

void EqChainCrossfade::runOutgoing(const juce::dsp::AudioBlock<const double>& input) noexcept
{
    const auto numChannels = std::min(input.getNumChannels(), maximumChannels);
    // The bank hands the crossfade pieces of at most its capacity.
    VORNALT_INVARIANT(input.getNumSamples() <= capacity());
    const auto numSamples = std::min(input.getNumSamples(), capacity());

    auto chain =
        juce::dsp::AudioBlock<double>(outgoing).getSubBlock(0, numSamples).getSubsetChannelBlock(0, numChannels);
    chain.copyFrom(input.getSubsetChannelBlock(0, numChannels).getSubBlock(0, numSamples));
    for (auto& node : frozen)
        node.process(chain);
}

void EqChainCrossfade::mixInto(const juce::dsp::AudioBlock<double>& block) noexcept
{
    const auto numChannels = std::min(block.getNumChannels(), maximumChannels);
    VORNALT_INVARIANT(block.getNumSamples() <= capacity());
    const auto numSamples = std::min(block.getNumSamples(), capacity());
    // Counted down by the block length and held at zero: 100 left and a 256-sample block give 0.
    left = std::max(0, left - static_cast<int>(numSamples));

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto w = share.getNextValue();
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto& live = block.getChannelPointer(channel)[i];
            const auto old = outgoing.getSample(static_cast<int>(channel), static_cast<int>(i));
            // w = 0 gives the frozen chain and w = 1 the live one: old 0.2, live 0.6 and w 0.25
            // give 0.3.
            live = old + w * (live - old);
        }
    }
}
} // namespace quorin::node_graph
