// Cost of the processor's whole block road per second of stereo audio with a
// stereo side-chain at 48 kHz, 512-sample blocks: the input guard with the
// conversion to double, the engine, the conversion back and the spectrum's
// feed. Argument 0: the defaults; 1: every module on, the side-chain driving
// them; 2: the defaults under the host's bypass (the engine runs on). Items are
// stereo frames.

#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = static_cast<int>(sampleRate) / blockSize;

void BM_ProcessorBlock(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Template01AudioProcessor processor;
    test::setMainAndSidechain(processor, 2, 2);
    if (state.range(0) == 1)
        test::applySettings(processor, test::everyModuleAtFullAmount());
    processor.prepareToPlay(sampleRate, blockSize);

    // A second of input, made before timing starts: noise on the main bus, a
    // gated square on the side-chain.
    constexpr int numSamples = blocksPerSecond * blockSize;
    juce::AudioBuffer<float> input(4, numSamples);
    test::StressSignal signal(sampleRate, 1.0, false);
    signal.fill(input, numSamples, 2, 2);
    const auto noise = test::makeNoise<float>(numSamples, 1, 0.5);
    for (int channel = 0; channel < 2; ++channel)
        input.copyFrom(channel, 0, noise.data(), numSamples);

    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int channel = 0; channel < 4; ++channel)
                buffer.copyFrom(channel, 0, input, channel, block * blockSize, blockSize);
            if (state.range(0) == 2)
                processor.processBlockBypassed(buffer, midi);
            else
                processor.processBlock(buffer, midi);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * numSamples);
}
} // namespace

BENCHMARK(BM_ProcessorBlock)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
