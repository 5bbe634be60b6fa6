// What a process call of the built VST3 costs when a block longer than the plug-in prepared for
// (an offline render, say) carries dense automation: every parameter with 10,000 points in the block,
// each at the parameter's default, so that the sound's path is that of the defaults and only the
// reading of the points differs. The plug-in runs such a block in pieces of the prepared size; the
// time is that of the plug-in's process call alone, the host's making of the block left out.
//
// Cases: a host that announced 8192 samples at 96 kHz (the plug-in prepares for 4096) sending blocks
// of 8192, two pieces; and ones that announced 512 and 128 at 48 kHz sending 4096, eight and 32
// pieces. All are 85 ms of audio. Beside each, the same block without automation. Then the 4096 of a
// host that announced 512 with the points of each queue in the order of their offsets and shuffled,
// as a broken host sends them, for the first two parameters only: a queue out of order may be read
// whole for each piece of the block, which took the build that did so 12 s a call for 16 parameters.

#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"
#include "vst3/Vst3RawHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// The first `numParameters` parameters of the plug-in (every one for 0), each with its points
// spread evenly over the block, in the order of their offsets or shuffled.
std::vector<host::Vst3RawHost::ParameterChange> denseAutomation(int blockLength, int pointsPerParameter,
                                                                int numParameters, bool sorted)
{
    test::TestProcessor parameters(test::makePluginParameterLayout());
    const auto& all = parameters.getParameters();
    const auto count = numParameters > 0 ? std::min(numParameters, all.size()) : all.size();
    std::vector<host::Vst3RawHost::ParameterChange> changes;
    for (int index = 0; index < count; ++index)
    {
        auto* parameter = all[index];
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        const auto id = host::Vst3RawHost::parameterIdOf(withId->paramID.toRawUTF8());
        for (int point = 0; point < pointsPerParameter; ++point)
            changes.push_back({id, static_cast<int>(static_cast<long long>(point) * blockLength / pointsPerParameter),
                               parameter->getDefaultValue()});
    }
    if (!sorted)
        std::shuffle(changes.begin(), changes.end(), std::mt19937(3));
    return changes;
}

void vst3LongBlockWithDenseAutomation(benchmark::State& state)
{
    const auto sampleRate = static_cast<double>(state.range(0));
    const auto announcedBlockSize = static_cast<int>(state.range(1));
    const auto blockLength = static_cast<int>(state.range(2));
    const auto pointsPerParameter = static_cast<int>(state.range(3));
    const auto numParameters = static_cast<int>(state.range(4));
    const auto sorted = state.range(5) != 0;

    host::Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    if (!plugin.isLoaded() || !plugin.prepare(sampleRate, announcedBlockSize, false))
    {
        state.SkipWithError("the VST3 did not load");
        return;
    }

    juce::AudioBuffer<float> input(2, blockLength), output(2, blockLength);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockLength; ++i)
            input.setSample(channel, i, 0.25f * std::sin(0.01f * static_cast<float>(i)));
    const auto changes = denseAutomation(blockLength, pointsPerParameter, numParameters, sorted);

    for (auto _ : state)
    {
        plugin.process(blockLength, input.getArrayOfWritePointers(), input.getArrayOfWritePointers(),
                       output.getArrayOfWritePointers(), changes);
        state.SetIterationTime(plugin.secondsOfLastProcess());
    }
    state.counters["audio_ms"] = 1000.0 * blockLength / sampleRate;
}

constexpr int everyParameter = 0, shuffled = 0, sorted = 1;

BENCHMARK(vst3LongBlockWithDenseAutomation)
    ->ArgNames({"rate", "announced", "block", "points", "parameters", "sorted"})
    ->Args({96000, 8192, 8192, 0, everyParameter, sorted})
    ->Args({96000, 8192, 8192, 10000, everyParameter, sorted})
    ->Args({48000, 512, 4096, 0, everyParameter, sorted})
    ->Args({48000, 512, 4096, 10000, everyParameter, sorted})
    ->Args({48000, 128, 4096, 0, everyParameter, sorted})
    ->Args({48000, 128, 4096, 10000, everyParameter, sorted})
    ->Args({48000, 512, 4096, 10000, 2, sorted})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A few calls only: each may take seconds.
BENCHMARK(vst3LongBlockWithDenseAutomation)
    ->ArgNames({"rate", "announced", "block", "points", "parameters", "sorted"})
    ->Args({48000, 512, 4096, 10000, 2, shuffled})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
