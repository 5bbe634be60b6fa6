#pragma once

// A run of support/BlockLengthRuns.h played through the built VST3 as a host plays it: cut into
// blocks of the lengths the host picks, never cut for a change, each parameter change a point at
// its offset inside the block that holds its sample.

#include "Vst3RawHost.h"
#include "support/BlockLengthRuns.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace test::block_lengths
{
// A host's parameter change at a sample of the stream.
struct StreamPoint
{
    size_t at;
    std::string id;
    float normalised;
};

// Each setting of each step a point at the step's sample.
inline std::vector<StreamPoint> pointsOf(const std::vector<Step>& steps)
{
    std::vector<StreamPoint> points;
    for (const auto& step : steps)
        for (const auto& [id, normalised] : step.settings)
            points.push_back({step.at, id, normalised});
    return points;
}

// How the host plays the run.
struct Vst3Playing
{
    double sampleRate;
    // The block size the host announces.
    int announcedBlockSize;
    // How many times the host starts the plug-in before the run: once, or again after a restart.
    int starts;
    // How much of the input it plays.
    size_t length;
};

// The run played as `playing` says: `settings` as points at the first sample, then `points` (in
// the order of their samples); `nextLength(remaining)` gives each block's length, at most
// `remaining`.
template<typename NextLength>
Output playThroughVst3(const Input& input, const Vst3Playing& playing, const Settings& settings,
                       const std::vector<StreamPoint>& points, NextLength&& nextLength)
{
    host::Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    if (!plugin.isLoaded() || !plugin.prepare(playing.sampleRate, playing.announcedBlockSize, true))
        throw std::runtime_error(std::string("cannot load and prepare ") + VORNALT_VST3_BUNDLE);
    for (int start = 1; start < playing.starts; ++start)
        if (!plugin.restart())
            throw std::runtime_error("cannot restart the plug-in");

    const auto length = std::min(playing.length, input.size());
    std::vector<host::Vst3RawHost::ParameterChange> changes;
    for (const auto& [id, normalised] : settings)
        changes.push_back({host::Vst3RawHost::parameterIdOf(id.c_str()), 0, normalised});
    juce::AudioBuffer<float> in(4, 1), out(2, 1);
    Output output;
    size_t nextPoint = 0;
    for (size_t position = 0; position < length;)
    {
        const auto blockLength = std::min(static_cast<size_t>(nextLength(length - position)), length - position);
        const auto samples = static_cast<int>(blockLength);
        in.setSize(4, samples, false, false, true);
        out.setSize(2, samples, false, false, true);
        for (; nextPoint < points.size() && points[nextPoint].at < position + blockLength; ++nextPoint)
            changes.push_back({host::Vst3RawHost::parameterIdOf(points[nextPoint].id.c_str()),
                               static_cast<int>(points[nextPoint].at - position), points[nextPoint].normalised});
        for (int i = 0; i < samples; ++i)
        {
            const auto sample = position + static_cast<size_t>(i);
            for (int channel = 0; channel < 2; ++channel)
                in.setSample(channel, i, static_cast<float>(input.at(channel, sample)));
            for (int channel = 2; channel < 4; ++channel)
                in.setSample(channel, i, input.keyAt(sample));
        }
        if (plugin.process(samples, in.getArrayOfWritePointers(), in.getArrayOfWritePointers() + 2,
                           out.getArrayOfWritePointers(), changes) != Steinberg::kResultTrue)
            throw std::runtime_error("a block was refused");
        changes.clear();
        for (int i = 0; i < samples; ++i)
            output.add(out.getSample(0, i), out.getSample(1, i));
        position += blockLength;
    }
    return output;
}
} // namespace test::block_lengths
