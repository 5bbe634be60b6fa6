#pragma once

// The engine on the plug-in's whole parameter set, told its settings as a host
// tells them: host-normalised values by parameter id, every other parameter at
// its default. Shared by the tests that play runs side by side and compare them.

#include "dsp/Vornalt.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test
{
// Host-normalised values by parameter id, as a preset or a host hands them over.
using HostSettings = std::vector<std::pair<std::string, float>>;

class EngineWithSettings
{
public:
    EngineWithSettings(const HostSettings& settings, double sampleRate, int blockSize)
    {
        apply(settings);
        engine.initialize({sampleRate, static_cast<juce::uint32>(blockSize), 2});
        // Runs compared side by side hear the same hiss and squeal.
        engine.seedNoise(1);
        work.setSize(2, blockSize);
    }

    // Takes effect from the next block on.
    void apply(const HostSettings& settings)
    {
        for (const auto& [id, normalised] : settings)
        {
            auto* parameter = processor.state.getParameter(id);
            if (parameter == nullptr)
                throw std::invalid_argument("no parameter " + id);
            parameter->setValueNotifyingHost(normalised);
        }
    }

    // Fills the two channels of one block of `length` samples with
    // `input(channel, index)`, runs the engine over it without a side-chain and
    // hands each processed stereo sample to `output(left, right)`.
    template<typename Input, typename Output>
    void processBlock(size_t length, Input&& input, Output&& output)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < length; ++i)
                work.setSample(channel, static_cast<int>(i), input(channel, i));
        auto block = juce::dsp::AudioBlock<double>(work).getSubBlock(0, length);
        const juce::dsp::AudioBlock<const float> noSidechain(static_cast<const float* const*>(nullptr), 0, length);
        engine.process(block, noSidechain);
        for (size_t i = 0; i < length; ++i)
            output(work.getSample(0, static_cast<int>(i)), work.getSample(1, static_cast<int>(i)));
    }

    // As processBlock, with a host's automation points inside the block, each
    // with an `offset`, an `id` and a `normalised` value, in the order of their
    // offsets: the block is cut at every offset, so that each point takes
    // effect at its own sample, as a host that delivers it there would have it.
    template<typename Points, typename Input, typename Output>
    void processBlock(size_t length, const Points& points, Input&& input, Output&& output)
    {
        size_t pieceStart = 0;
        auto point = points.begin();
        while (pieceStart < length)
        {
            for (; point != points.end() && static_cast<size_t>(point->offset) <= pieceStart; ++point)
                apply({{point->id, point->normalised}});
            const auto pieceEnd = point == points.end() ? length : std::min(length, static_cast<size_t>(point->offset));
            processBlock(
                pieceEnd - pieceStart, [&](int channel, size_t i) { return input(channel, pieceStart + i); }, output);
            pieceStart = pieceEnd;
        }
    }

private:
    TestProcessor processor{makePluginParameterLayout()};
    quorin::Vornalt engine{processor.state};
    juce::AudioBuffer<double> work;
};
} // namespace test
