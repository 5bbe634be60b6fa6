// How long a host's restoring of an instance's state is held by a state block of any size, through
// the built VST3 (IComponent::setState, from a stream that tells its size and from one that does
// not) and the built LV2 (the state interface's restore of the base64 text the wrapper stores).
// Each block is a real session block padded to its size, so that only the wrappers' limit stands
// between it and the session reader; beside them the real block itself. A program of its own: it
// loads the bundles as hosts do.

#include "host/Lv2RawHost.h"
#include "plugin/wrapper/StateBlockLimit.h"
#include "vst3/Vst3RawHost.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// 0: the real block; then padded to the largest state block the wrappers read, one byte more,
// 10 MB and 100 MB.
size_t paddedSize(int sizeCase)
{
    switch (sizeCase)
    {
        case 1:
            return quorin::wrapper::largestStateBlock;
        case 2:
            return quorin::wrapper::largestStateBlock + 1;
        case 3:
            return size_t{10} << 20;
        default:
            return size_t{100} << 20;
    }
}

std::string sizeName(int sizeCase, size_t realSize)
{
    if (sizeCase == 0)
        return "real session, " + std::to_string(realSize) + " bytes";
    if (sizeCase < 3)
        return std::to_string(paddedSize(sizeCase)) + " bytes";
    return std::to_string(paddedSize(sizeCase) >> 20) + " MB";
}

void vst3SetState(benchmark::State& state)
{
    const auto sizeableStream = state.range(0) != 0;
    const auto sizeCase = static_cast<int>(state.range(1));

    host::Vst3RawHost source(VORNALT_VST3_BUNDLE);
    host::Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    if (!source.isLoaded() || !plugin.isLoaded() || !source.prepare(sampleRate, blockSize, true))
    {
        state.SkipWithError("the VST3 did not load");
        return;
    }
    auto block = source.saveState();
    const auto realSize = block.size();
    if (sizeCase > 0)
        block.resize(paddedSize(sizeCase));

    Steinberg::tresult result = Steinberg::kResultOk;
    for (auto _ : state)
        benchmark::DoNotOptimize(result = plugin.restoreState(block, sizeableStream));
    state.SetLabel(std::string(sizeableStream ? "sizeable stream, " : "plain stream, ") + sizeName(sizeCase, realSize) +
                   (result == Steinberg::kResultTrue ? ": restored" : ": refused"));
}

void lv2Restore(benchmark::State& state)
{
    const auto sizeCase = static_cast<int>(state.range(0));

    host::Lv2RawHost source(VORNALT_LV2_BUNDLE, VORNALT_LV2_URI, sampleRate, blockSize);
    host::Lv2RawHost plugin(VORNALT_LV2_BUNDLE, VORNALT_LV2_URI, sampleRate, blockSize);
    if (!source.isLoaded() || !plugin.isLoaded())
    {
        state.SkipWithError("the LV2 did not load");
        return;
    }
    juce::MemoryBlock block;
    block.fromBase64Encoding(source.savedStateText());
    const auto realSize = block.getSize();
    if (sizeCase > 0)
        block.setSize(paddedSize(sizeCase), true);
    const auto text = block.toBase64Encoding().toStdString();

    auto result = LV2_STATE_SUCCESS;
    for (auto _ : state)
        benchmark::DoNotOptimize(result = plugin.restoreStateText(text));
    state.SetLabel("text of " + std::to_string(text.size()) + " bytes for " + sizeName(sizeCase, realSize) +
                   (result == LV2_STATE_SUCCESS ? ": restored" : ": refused"));
}
} // namespace

BENCHMARK(vst3SetState)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(lv2Restore)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
