#pragma once

#include "dsp/eq/EqFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace quorin::node_graph
{
// The crossfade of a whole bank of nodes in series, for a change that no
// single node can fade on its own: a node switching to or from a low- or
// high-pass, or a low- or high-pass switched on or off. Every node is frozen
// as it stands (design, on state and filter state), and over the glide time
// the bank's output moves from the frozen chain to the live one. At every frequency the mix then stays within the
// louder of the two chains, however many nodes change at once; fading node by
// node would let one node's dry input through while another still passes it.
// All storage is made by prepare(), so the audio thread never allocates.
class EqChainCrossfade
{
public:
    static constexpr size_t maximumChannels = FrozenEqNode::maximumChannels;

    // Sizes the outgoing chain's buffer for the maximum block size and ends any crossfade.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Freezes the chain and starts the crossfade from it.
    template<typename Filters>
    void start(const Filters& filters) noexcept
    {
        static_assert(std::tuple_size_v<Filters> == std::tuple_size_v<decltype(frozen)>);
        for (size_t node = 0; node < frozen.size(); ++node)
            frozen[node] = filters[node].freeze();
        share.setCurrentAndTargetValue(0.0);
        share.setTargetValue(1.0);
        left = lengthSamples;
    }

    bool isRunning() const noexcept { return share.isSmoothing(); }

    // The samples until a crossfade starting now would have ended.
    int length() const noexcept { return lengthSamples; }

    // The samples until the running crossfade ends.
    int samplesLeft() const noexcept { return left; }

    // The longest block the outgoing chain can take at once.
    size_t capacity() const noexcept { return static_cast<size_t>(outgoing.getNumSamples()); }

    // Runs the frozen chain over the bank's input block (at most capacity() samples).
    void runOutgoing(const juce::dsp::AudioBlock<const double>& input) noexcept;

    // Mixes the live chain's output in `block` with the outgoing chain's.
    void mixInto(const juce::dsp::AudioBlock<double>& block) noexcept;

private:
    std::array<FrozenEqNode, static_cast<size_t>(numNodes)> frozen;
    juce::AudioBuffer<double> outgoing;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> share;
    int lengthSamples = 0;
    int left = 0;
};
} // namespace quorin::node_graph
