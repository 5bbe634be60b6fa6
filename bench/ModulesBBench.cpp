// One second of stereo 48 kHz audio through the Phaser, the Doubler and the
// Magnet, in 512-sample blocks, as the engine drives them, under the same
// flush-to-zero mode the plug-in sets for a block.

#include "dsp/modules/Doubler.h"
#include "dsp/modules/Magnet.h"
#include "dsp/modules/Phaser.h"

#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int secondOfAudio = 48000;
const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(blockSize), 2};

juce::AudioBuffer<double> stereoNoise(int numSamples)
{
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> distribution(-0.5, 0.5);
    juce::AudioBuffer<double> buffer(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i, distribution(generator));
    return buffer;
}

// Runs `processBlock(block)` over one second of noise, block by block, once per
// iteration; the copy of the source is not timed.
template<typename ProcessBlock>
void runSeconds(benchmark::State& state, ProcessBlock&& processBlock)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto source = stereoNoise(secondOfAudio);
    auto audio = source;

    auto runSecond = [&]
    {
        juce::dsp::AudioBlock<double> whole(audio);
        for (int start = 0; start < secondOfAudio; start += blockSize)
        {
            const auto length = std::min(blockSize, secondOfAudio - start);
            auto block = whole.getSubBlock(static_cast<size_t>(start), static_cast<size_t>(length));
            processBlock(block);
        }
    };

    runSecond(); // fades and ramps settle

    for (auto _ : state)
    {
        state.PauseTiming();
        audio.makeCopyOf(source, true);
        state.ResumeTiming();

        runSecond();
        benchmark::DoNotOptimize(audio.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * secondOfAudio);
}

// Arguments: 0 resting (switched off), 1 running at full depth and width with
// feedback, 2 running with side-chain modulation.
void BM_Phaser(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceForParameterState;
    test::TestProcessor processor(test::makePluginParameterLayout());

    auto set = [&](const char* id, float value) { test::setParameter(processor.state, id, value); };
    set("phaserFreq", 0.3f);
    set("phaserFeedback", 0.5f);
    set("phaserRes", 0.5f);
    set("phaserDepth", 1.0f);
    set("phaserWidth", 1.0f);

    quorin::Phaser<double> phaser(processor.state);
    phaser.prepare(spec);
    phaser.setMix(state.range(0) == 0 ? 0.0f : 1.0f);
    phaser.setAmount(0.7f);

    const bool modulated = state.range(0) == 2;
    juce::AudioBuffer<float> modulation(2, blockSize);

    runSeconds(state,
               [&](juce::dsp::AudioBlock<double>& block)
               {
                   modulation.clear();
                   auto modulationBlock =
                       juce::dsp::AudioBlock<float>(modulation).getSubBlock(0, block.getNumSamples());
                   phaser.process(block, modulationBlock, modulated);
               });
}

// Arguments: 0 switched off and faded out, 1 switched on; 2 and 3 the same with the samples'
// origins beside them, as the engine hands them over.
void BM_Doubler(benchmark::State& state)
{
    quorin::DoublerProcessor doubler;
    doubler.prepare(spec);
    const bool on = state.range(0) % 2 != 0;
    const bool withOrigins = state.range(0) >= 2;
    quorin::SampleOriginsBuffer origins;
    origins.prepare(blockSize);
    std::int64_t firstSample = 0;

    runSeconds(state,
               [&](juce::dsp::AudioBlock<double>& block)
               {
                   doubler.setEnabled(on);
                   if (!withOrigins)
                   {
                       doubler.process(block);
                       return;
                   }
                   origins.startBlock(firstSample, block.getNumSamples());
                   firstSample += static_cast<std::int64_t>(block.getNumSamples());
                   doubler.process(block, &origins.block());
               });
}

// Arguments: 0 resting at amount 0, 1 settled at full amount, 2 an amount that
// changes every block (settings derived in every block).
void BM_Magnet(benchmark::State& state)
{
    quorin::MagnetProcessor magnet;
    magnet.prepare(spec);
    const auto mode = state.range(0);
    int blockIndex = 0;

    runSeconds(state,
               [&](juce::dsp::AudioBlock<double>& block)
               {
                   const float amount = mode == 0 ? 0.0f : mode == 1 ? 1.0f : (++blockIndex % 2 == 0 ? 0.3f : 0.9f);
                   magnet.setAmount(amount);
                   magnet.process(block);
               });
}

BENCHMARK(BM_Phaser)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Doubler)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magnet)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
