#pragma once

// Equaliser nodes as the tests set them: a filter resting on a node's settings, a signal run
// through it in blocks, and the response of the Butterworth designs the low- and high-pass nodes
// and the solo filters use.

#include "dsp/Decibels.h"
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqFilter.h"

#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <cmath>
#include <memory>
#include <vector>

namespace eq_test
{
using namespace quorin::node_graph;
using Filter = EqFilter<double, false>;

struct Node
{
    sFilterTypesEnum type;
    float frequency;
    float quality;
    float gainDb;
};

inline float gainFactor(float decibels)
{
    return static_cast<float>(quorin::gainFactorOf(decibels));
}

// A filter resting on the node's settings: values given before prepare() take
// effect at once, without a glide.
inline std::unique_ptr<Filter> makeRestingFilter(const Node& node, double sampleRate, int blockSize, int channels = 1)
{
    auto filter = std::make_unique<Filter>();
    filter->setParameters(node.frequency, node.quality, gainFactor(node.gainDb), node.type, false);
    filter->prepare({sampleRate, static_cast<juce::uint32>(blockSize), static_cast<juce::uint32>(channels)});
    return filter;
}

// Runs `filter` over a mono signal in blocks.
inline void filterSignal(Filter& filter, std::vector<double>& signal, int blockSize)
{
    double* channels[] = {signal.data()};
    juce::AudioBuffer<double> buffer(channels, 1, static_cast<int>(signal.size()));
    test::processInBlocks(buffer, blockSize,
                          [&](juce::dsp::AudioBlock<double>& block)
                          { filter.process(juce::dsp::ProcessContextReplacing<double>(block)); });
}

// Response of a second-order Butterworth made by the bilinear transform.
inline double butterworthDb(double cutoff, double probe, double sampleRate, bool lowPass)
{
    const auto ratio = std::tan(juce::MathConstants<double>::pi * probe / sampleRate) /
                       std::tan(juce::MathConstants<double>::pi * cutoff / sampleRate);
    return -10.0 * std::log10(1.0 + std::pow(lowPass ? ratio : 1.0 / ratio, 4.0));
}
} // namespace eq_test
