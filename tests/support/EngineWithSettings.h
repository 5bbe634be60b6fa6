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

// `base` with `more` after it: a later value for an id wins when applied.
inline HostSettings joined(HostSettings base, const HostSettings& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

class EngineWithSettings
{
public:
    EngineWithSettings(const HostSettings& settings, double sampleRate, int blockSize)
        : spec{sampleRate, static_cast<juce::uint32>(blockSize), 2}
    {
        apply(settings);
        engine.initialize(spec);
        // Runs compared side by side hear the same hiss and squeal.
        engine.seedNoise(1);
        work.setSize(2, blockSize);
        keyBuffer.setSize(1, blockSize);
    }

    // Prepares the engine once more for the same rate and block size, as hosts
    // often do before the first block.
    void prepareAgain() { engine.initialize(spec); }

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
        const juce::dsp::AudioBlock<const float> noSidechain(static_cast<const float* const*>(nullptr), 0, length);
        run(length, input, noSidechain, output);
    }

    // The same with a one-channel side-chain that carries `key(index)`.
    template<typename Input, typename Key, typename Output>
    void processBlock(size_t length, Input&& input, Key&& key, Output&& output)
    {
        for (size_t i = 0; i < length; ++i)
            keyBuffer.setSample(0, static_cast<int>(i), key(i));
        const auto keyBlock = juce::dsp::AudioBlock<const float>(keyBuffer).getSubBlock(0, length);
        run(length, input, keyBlock, output);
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
    template<typename Input, typename Output>
    void run(size_t length, Input& input, const juce::dsp::AudioBlock<const float>& sidechain, Output& output)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < length; ++i)
                work.setSample(channel, static_cast<int>(i), input(channel, i));
        auto block = juce::dsp::AudioBlock<double>(work).getSubBlock(0, length);
        engine.process(block, sidechain);
        for (size_t i = 0; i < length; ++i)
            output(work.getSample(0, static_cast<int>(i)), work.getSample(1, static_cast<int>(i)));
    }

    TestProcessor processor{makePluginParameterLayout()};
    quorin::Vornalt engine{processor.state};
    juce::dsp::ProcessSpec spec;
    juce::AudioBuffer<double> work;
    juce::AudioBuffer<float> keyBuffer;
};
} // namespace test
