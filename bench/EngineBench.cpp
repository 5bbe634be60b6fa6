// Cost of the whole engine per second of stereo audio at 48 kHz, 512-sample
// blocks, at each oversampling factor. The "realtime_factor" counter is how many
// seconds of audio one second of one core processes.

#include "dsp/Vornalt.h"
#include "plugin/ParameterLayout.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = static_cast<int>(sampleRate) / blockSize;

void setParameter(juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Switches every module on at full amount.
void switchEverythingOn(juce::AudioProcessorValueTreeState& state)
{
    for (const auto* id : {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"})
        setParameter(state, id, 1.0f);
    for (const auto* id : {"WowBypass", "ShakeBypass", "HissBypass", "SquealBypass", "HarmBypass", "MagnetBypass",
                           "ResonatorBypass", "PhaseBypass", "doubler", "sidechain"})
        setParameter(state, id, 1.0f);
    setParameter(state, "mix", 1.0f);
}

void runEngine(benchmark::State& benchState, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TestProcessor processor(quorin::createParameterLayout(), "quorinVornaltParameters");
    setParameter(processor.state, "oversampling", static_cast<float>(benchState.range(0)));
    if (everythingOn)
        switchEverythingOn(processor.state);

    quorin::Vornalt engine(processor.state);
    engine.initialize({sampleRate, blockSize, 2});

    juce::AudioBuffer<double> work(2, blockSize);
    juce::AudioBuffer<float> sidechain(2, blockSize);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (int i = 0; i < blockSize; ++i)
        sidechain.setSample(0, i, i % 64 < 32 ? 0.8f : -0.8f);

    // With every module on, a loud key drives the side-chain too; the defaults
    // run as in a host without a side-chain connected.
    auto sidechainBlock = everythingOn ? juce::dsp::AudioBlock<const float>(sidechain)
                                       : juce::dsp::AudioBlock<const float>(static_cast<const float* const*>(nullptr),
                                                                            0, static_cast<size_t>(blockSize));
    for (auto _ : benchState)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    work.setSample(channel, i, noise(random));
            auto mainBlock = juce::dsp::AudioBlock<double>(work);
            engine.process(mainBlock, sidechainBlock);
        }
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }

    const auto audioSeconds = static_cast<double>(blocksPerSecond * blockSize) / sampleRate;
    benchState.counters["realtime_factor"] =
        benchmark::Counter(audioSeconds * static_cast<double>(benchState.iterations()), benchmark::Counter::kIsRate);
}

void engineDefaults(benchmark::State& state)
{
    runEngine(state, false);
}
void engineEverythingOn(benchmark::State& state)
{
    runEngine(state, true);
}
} // namespace

BENCHMARK(engineDefaults)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(engineEverythingOn)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
