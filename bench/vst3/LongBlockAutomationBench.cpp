// What a process call of the built VST3 costs when a block longer than the plug-in prepared for
// (an offline render, say) carries dense automation: every parameter with 10,000 points in the block,
// each at the parameter's default, so that the sound's path is that of the defaults and only the
// reading of the points differs. The plug-in runs such a block in pieces of the prepared size; the
// time is that of the plug-in's process call alone, the host's making of the block left out.
//
// Cases: a host that announced 8192 samples at 96 kHz (the plug-in prepares for 4096) sending blocks
// of 8192, two pieces; and ones that announced 512 and 128 at 48 kHz sending 4096, eight and 32
// pieces. All are 85 ms of audio. Beside each, the same block without automation.

#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"
#include "vst3/Vst3RawHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Every parameter of the plug-in, each with its points spread evenly over the block.
std::vector<host::Vst3RawHost::ParameterChange> denseAutomation(int blockLength, int pointsPerParameter)
{
    test::TestProcessor parameters(test::makePluginParameterLayout());
    std::vector<host::Vst3RawHost::ParameterChange> changes;
    for (auto* parameter : parameters.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        const auto id = host::Vst3RawHost::parameterIdOf(withId->paramID.toRawUTF8());
        for (int point = 0; point < pointsPerParameter; ++point)
            changes.push_back({id, static_cast<int>(static_cast<long long>(point) * blockLength / pointsPerParameter),
                               parameter->getDefaultValue()});
    }
    return changes;
}

void vst3LongBlockWithDenseAutomation(benchmark::State& state)
{
    const auto sampleRate = static_cast<double>(state.range(0));
    const auto announcedBlockSize = static_cast<int>(state.range(1));
    const auto blockLength = static_cast<int>(state.range(2));
    const auto pointsPerParameter = static_cast<int>(state.range(3));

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
    const auto changes = denseAutomation(blockLength, pointsPerParameter);

    for (auto _ : state)
    {
        plugin.process(blockLength, input.getArrayOfWritePointers(), input.getArrayOfWritePointers(),
                       output.getArrayOfWritePointers(), changes);
        state.SetIterationTime(plugin.secondsOfLastProcess());
    }
    state.counters["audio_ms"] = 1000.0 * blockLength / sampleRate;
}

BENCHMARK(vst3LongBlockWithDenseAutomation)
    ->ArgNames({"rate", "announced", "block", "points"})
    ->Args({96000, 8192, 8192, 0})
    ->Args({96000, 8192, 8192, 10000})
    ->Args({48000, 512, 4096, 0})
    ->Args({48000, 512, 4096, 10000})
    ->Args({48000, 128, 4096, 0})
    ->Args({48000, 128, 4096, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
