// One second of stereo 48 kHz audio through each module alone, in 512-sample
// blocks, as the engine drives them: settled amount, switched on, global mix 1.
// "Modulated" runs the per-sample variant through an open side-chain gate.

#include "BenchSupport.h"
#include "dsp/modules/Flutter.h"
#include "dsp/modules/Harm.h"
#include "dsp/modules/Saturator.h"
#include "dsp/modules/Wow.h"
#include "dsp/origins/SampleOrigins.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int secondOfAudio = 48000;

juce::AudioBuffer<double> stereoNoise(int numSamples)
{
    return bench::stereoNoise(numSamples, 7, 0.5);
}

// `origins`, when given, is what the module follows: each block starts it
// anew from the block's first sample, as the engine does.
template<typename Module>
void runSecond(Module& module, juce::AudioBuffer<double>& audio, juce::AudioBuffer<float>& sidechain,
               quorin::SampleOriginsBuffer* origins = nullptr)
{
    juce::dsp::AudioBlock<double> whole(audio);
    for (int start = 0; start < secondOfAudio; start += blockSize)
    {
        const auto length = static_cast<size_t>(std::min(blockSize, secondOfAudio - start));
        if (origins != nullptr)
            origins->startBlock(start, length);
        module.process(whole.getSubBlock(static_cast<size_t>(start), length),
                       juce::dsp::AudioBlock<float>(sidechain).getSubBlock(0, length));
    }
}

// Arguments: 0 settled, 1 modulated.
template<typename Module>
void runModule(benchmark::State& state, bool followsOrigins)
{
    const bool modulated = state.range(0) != 0;
    const float modulation = modulated ? 0.2f : 0.0f;

    Module module;
    if constexpr (std::is_base_of_v<TriVibrato, Module>)
        module.setLfoRateScale(1.0);
    module.setSidechainActive(modulated);
    module.setSidechainEnabled(modulated);
    module.setMix(0.6f);
    module.setGlobalMix(1.0f);
    module.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    module.setEnabled(1.0f);
    quorin::SampleOriginsBuffer origins;
    origins.prepare(blockSize);
    auto* followed = followsOrigins ? &origins : nullptr;
    if (followsOrigins)
        module.followOrigins(&origins.block());

    juce::AudioBuffer<float> sidechain(2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(sidechain.getWritePointer(channel), modulation, blockSize);

    const auto source = stereoNoise(secondOfAudio);
    auto audio = source;
    runSecond(module, audio, sidechain, followed); // let the on/off crossfade settle

    for (auto _ : state)
    {
        state.PauseTiming();
        audio.makeCopyOf(source, true);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(sidechain.getWritePointer(channel), modulation, blockSize);
        state.ResumeTiming();

        runSecond(module, audio, sidechain, followed);
        benchmark::DoNotOptimize(audio.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * secondOfAudio);
}

template<typename Module>
void BM_Module(benchmark::State& state)
{
    runModule<Module>(state, false);
}

// The same for a tape wobble that follows the origins of its samples, as the
// engine's do.
template<typename Module>
void BM_ModuleFollowingOrigins(benchmark::State& state)
{
    runModule<Module>(state, true);
}

BENCHMARK_TEMPLATE(BM_Module, Saturator<double>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Module, Harm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Module, Wow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Module, Flutter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ModuleFollowingOrigins, Wow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ModuleFollowingOrigins, Flutter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
