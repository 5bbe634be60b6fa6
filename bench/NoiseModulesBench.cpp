#include "dsp/modules/Hiss.h"
#include "dsp/modules/Squeal.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A module switched on at a settled amount, its ramps at rest.
template<typename Module>
std::unique_ptr<Module> makeRunningModule(juce::AudioBuffer<double>& audio, juce::AudioBuffer<float>& modulation)
{
    auto module = std::make_unique<Module>();
    module->setSidechainActive(false);
    module->setSidechainEnabled(false);
    module->setMix(0.8f);
    module->setGlobalMix(1.0f);
    module->prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    module->setEnabled(1.0f);

    audio.setSize(2, blockSize);
    audio.clear();
    modulation.setSize(2, blockSize);
    modulation.clear();
    for (int i = 0; i < 20; ++i)
        module->process(juce::dsp::AudioBlock<double>(audio), juce::dsp::AudioBlock<float>(modulation));
    return module;
}

// One stereo block of 512 samples at 48 kHz.
template<typename Module>
void BM_NoiseModuleBlock(benchmark::State& state)
{
    juce::AudioBuffer<double> audio;
    juce::AudioBuffer<float> modulation;
    auto module = makeRunningModule<Module>(audio, modulation);

    for (auto _ : state)
    {
        module->process(juce::dsp::AudioBlock<double>(audio), juce::dsp::AudioBlock<float>(modulation));
        benchmark::DoNotOptimize(audio.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK_TEMPLATE(BM_NoiseModuleBlock, Hiss);
BENCHMARK_TEMPLATE(BM_NoiseModuleBlock, Squeal);

// The response rebuild a speed change costs.
void BM_SquealSpeedChange(benchmark::State& state)
{
    auto squeal = std::make_unique<Squeal>();
    squeal->prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    double speed = 0.0;
    for (auto _ : state)
    {
        speed = speed > 0.9 ? -1.0 : speed + 0.01;
        squeal->setSpeed(speed);
    }
}
BENCHMARK(BM_SquealSpeedChange);

// Continuous speed automation: a rebuild in every block, then the block. Real
// time at 48 kHz / 512 allows 10.67 ms per iteration.
void BM_SquealBlockWithSpeedChange(benchmark::State& state)
{
    juce::AudioBuffer<double> audio;
    juce::AudioBuffer<float> modulation;
    auto squeal = makeRunningModule<Squeal>(audio, modulation);
    double speed = 0.0;

    for (auto _ : state)
    {
        speed = speed > 0.9 ? -1.0 : speed + 0.01;
        squeal->setSpeed(speed);
        squeal->process(juce::dsp::AudioBlock<double>(audio), juce::dsp::AudioBlock<float>(modulation));
        benchmark::DoNotOptimize(audio.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    // Seconds of stereo audio processed per second of CPU: above 1 is faster than real time.
    state.counters["realTimeFactor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SquealBlockWithSpeedChange);
} // namespace
