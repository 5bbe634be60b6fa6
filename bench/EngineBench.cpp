// Cost of the whole engine per second of stereo audio at 48 kHz, 512-sample
// blocks, at each oversampling factor, and with every module on at block sizes
// from 32 to 4096. The "realtime_factor" counter is how many seconds of audio
// one second of one core processes.

#include "BenchSupport.h"
#include "dsp/Vornalt.h"
#include "plugin/ParameterLayout.h"
#include "support/ParameterValues.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int defaultBlockSize = 512;
// Detune's default slow-down and speed-up times (2 s each) bring its tape to
// where it holds within 4 s.
constexpr int heldTapeSettleSeconds = 5;

using test::setParameter;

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

// Called before each block with the block's index in the second, to automate a parameter.
using Automation = void (*)(juce::AudioProcessorValueTreeState&, int block);

void runEngine(benchmark::State& benchState, bool everythingOn, int oversampling, int blockSize,
               Automation automate = nullptr)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TestProcessor processor(quorin::createParameterLayout(), "quorinVornaltParameters");
    setParameter(processor.state, "oversampling", static_cast<float>(oversampling));
    if (everythingOn)
        switchEverythingOn(processor.state);

    quorin::Vornalt engine(processor.state);
    engine.initialize({sampleRate, static_cast<juce::uint32>(blockSize), 2});

    const int blocksPerSecond = static_cast<int>(sampleRate) / blockSize;
    juce::AudioBuffer<double> work(2, blockSize);
    juce::AudioBuffer<float> sidechain(2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        sidechain.setSample(0, i, i % 64 < 32 ? 0.8f : -0.8f);

    // The input is made before timing starts, so the noise generator's cost is
    // not counted as the engine's.
    juce::AudioBuffer<double> input(2, blocksPerSecond * blockSize);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(channel, i, noise(random));

    // With every module on, a loud key drives the side-chain too; the defaults
    // run as in a host without a side-chain connected.
    auto sidechainBlock = everythingOn ? juce::dsp::AudioBlock<const float>(sidechain)
                                       : juce::dsp::AudioBlock<const float>(static_cast<const float* const*>(nullptr),
                                                                            0, static_cast<size_t>(blockSize));
    for (auto _ : benchState)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            if (automate != nullptr)
                automate(processor.state, block);
            for (int channel = 0; channel < 2; ++channel)
                work.copyFrom(channel, 0, input, channel, block * blockSize, blockSize);
            auto mainBlock = juce::dsp::AudioBlock<double>(work);
            engine.process(mainBlock, sidechainBlock);
        }
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }

    const auto audioSeconds = static_cast<double>(blocksPerSecond * blockSize) / sampleRate;
    benchState.counters["realtime_factor"] =
        benchmark::Counter(audioSeconds * static_cast<double>(benchState.iterations()), benchmark::Counter::kIsRate);
}

// Argument: the oversampling choice (0 to 3 for x1 to x8).
void engineDefaults(benchmark::State& state)
{
    runEngine(state, false, static_cast<int>(state.range(0)), defaultBlockSize);
}
void engineEverythingOn(benchmark::State& state)
{
    runEngine(state, true, static_cast<int>(state.range(0)), defaultBlockSize);
}

// Argument: the block size; every module on at x1. The cost per sample should
// not depend on it.
void engineEverythingOnBlockSize(benchmark::State& state)
{
    runEngine(state, true, 0, static_cast<int>(state.range(0)));
}
// Dense automation as it reaches the equaliser: a pulled node (a peak of
// 9 dB, quality 3) gets a new frequency every 32 samples, the finest a host's
// changes are taken at, sweeping an octave up and down each second, with
// every module on at x1, so the audio behind the tape was recorded under other
// settings than the present ones. Argument: 0 holds the node still, 1
// automates it.
void engineNodeAutomated(benchmark::State& state)
{
    constexpr int controlBlock = 32;
    constexpr int blocksPerSecond = static_cast<int>(sampleRate) / controlBlock;
    const auto placeNode = [](juce::AudioProcessorValueTreeState& parameters, int block)
    {
        if (block != 0)
            return;
        setParameter(parameters, "filterGain2", 9.0f);
        setParameter(parameters, "filterQual2", 3.0f);
        setParameter(parameters, "filterFreq2", 500.0f);
    };
    const auto sweepNode = [](juce::AudioProcessorValueTreeState& parameters, int block)
    {
        const auto phase = 2.0f * static_cast<float>(block) / static_cast<float>(blocksPerSecond);
        setParameter(parameters, "filterGain2", 9.0f);
        setParameter(parameters, "filterQual2", 3.0f);
        setParameter(parameters, "filterFreq2", 500.0f * std::exp2(phase < 1.0f ? phase : 2.0f - phase));
    };
    runEngine(state, true, 0, controlBlock, state.range(0) != 0 ? Automation(sweepNode) : Automation(placeNode));
}

// The setting the comparison with the peer tape plug-in is made on: every
// module on at full amount, Saturation at its top, Colour halfway, the Doubler
// on, Detune held (the tape stopped and wound back as far as it goes), the
// side-chain and its Detune on with the eight depths halfway and white noise as
// the key, at x1. Argument 0: the equaliser at its defaults; 1: the six nodes
// at +3 dB at their default types, frequencies and pulls.
void engineEveryStageTapeHeld(benchmark::State& benchState)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TestProcessor processor(quorin::createParameterLayout(), "quorinVornaltParameters");
    switchEverythingOn(processor.state);
    for (const auto* id : {"detune", "sidechainDetune"})
        setParameter(processor.state, id, 1.0f);
    for (const auto* id : {"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC", "hissSC", "squealSC"})
        setParameter(processor.state, id, 0.5f);
    setParameter(processor.state, "saturation", 1.0f);
    setParameter(processor.state, "color", 0.5f);
    if (benchState.range(0) != 0)
        for (int node = 0; node < 6; ++node)
            setParameter(processor.state, "filterGain" + juce::String(node), 3.0f);

    quorin::Vornalt engine(processor.state);
    engine.initialize({sampleRate, static_cast<juce::uint32>(defaultBlockSize), 2});

    // A second of input and key, made before timing starts: white noise on both.
    constexpr int blocksPerSecond = static_cast<int>(sampleRate) / defaultBlockSize;
    constexpr int numSamples = blocksPerSecond * defaultBlockSize;
    const auto input = bench::stereoNoise(numSamples, 1, 0.5);
    juce::AudioBuffer<float> key(2, numSamples);
    const auto keyNoise = test::makeNoise<float>(numSamples, 2, 0.5);
    for (int channel = 0; channel < 2; ++channel)
        key.copyFrom(channel, 0, keyNoise.data(), numSamples);

    juce::AudioBuffer<double> work(2, defaultBlockSize);
    const auto runSecond = [&]
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                work.copyFrom(channel, 0, input, channel, block * defaultBlockSize, defaultBlockSize);
            auto mainBlock = juce::dsp::AudioBlock<double>(work);
            const auto keyBlock = juce::dsp::AudioBlock<const float>(key).getSubBlock(
                static_cast<size_t>(block * defaultBlockSize), static_cast<size_t>(defaultBlockSize));
            engine.process(mainBlock, keyBlock);
        }
    };
    // The tape comes to rest and winds back within the first seconds; what is
    // measured is the tape held where it ends.
    for (int second = 0; second < heldTapeSettleSeconds; ++second)
        runSecond();

    for (auto _ : benchState)
    {
        runSecond();
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    benchState.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(benchState.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(engineDefaults)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(engineEverythingOn)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(engineEveryStageTapeHeld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(engineNodeAutomated)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(engineEverythingOnBlockSize)->RangeMultiplier(2)->Range(32, 4096)->Unit(benchmark::kMillisecond);
