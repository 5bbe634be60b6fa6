/*
 * Times the equaliser's node filters, its solo filter and the resonator on stereo noise at 48 kHz.
 * Each processing benchmark prepares its processor with stereoSpec for the block size under test
 * and makes one block of noise. In the timed loop it restores the buffer from that noise,
 * processes in place, and then reports samples per iteration. Two benchmarks time only filter
 * design: 512 peak designs, once as heap-allocated JUCE coefficient sets and once written into
 * preallocated SvfCoefficients slots, to compare the two ways of designing per sample.
 */
#include "BenchSupport.h"
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqFilter.h"
#include "dsp/modules/Resonator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>

namespace
{
using namespace quorin::node_graph;

// Every spec and every design in this file uses this rate.
constexpr double sampleRate = 48000.0;

using bench::stereoNoise;

// Processing in place feeds each output back in; starting every iteration from
// the same noise keeps the level (and so the timing) steady.
void restore(juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& input)
{
    // Uses buffer's own channel and sample counts, so input must have at least as many of each.
    // This holds here because every buffer starts as a copy of its input.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copy(buffer.getWritePointer(channel), input.getReadPointer(channel),
                                          buffer.getNumSamples());
}

juce::dsp::ProcessSpec stereoSpec(int blockSize)
{
    // Always two channels; only the maximum block size follows the benchmark's argument.
    return {sampleRate, static_cast<juce::uint32>(blockSize), 2};
}

// One node at rest: one design per block, then the biquad (argument: block size).
void BM_EqFilterResting(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    EqFilter<double, false> filter;
    // A fixed peak at 1000 Hz, set before prepare and never changed, so the filter has no glide to
    // run.
    filter.setParameters(1000.0f, 1.0f, 2.0f, sFilterTypesEnum::peak, false);
    filter.prepare(stereoSpec(blockSize));
    const auto input = stereoNoise(blockSize);
    auto buffer = input;
    juce::dsp::AudioBlock<double> block(buffer);

    for (auto _ : state)
    {
        restore(buffer, input);
        filter.process(juce::dsp::ProcessContextReplacing<double>(block));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    // One item per sample, so the results at 64 and 512 show how much of the per-block design cost
    // is spread over the block.
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_EqFilterResting)->Arg(64)->Arg(512);

// One node while its frequency glides: a design for every sample.
void BM_EqFilterGliding(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    EqFilter<double, false> filter;
    // No parameters are set before prepare; the first setParameters call comes inside the loop.
    filter.prepare(stereoSpec(blockSize));
    const auto input = stereoNoise(blockSize);
    auto buffer = input;
    juce::dsp::AudioBlock<double> block(buffer);
    bool up = false;

    for (auto _ : state)
    {
        // A new target every block keeps the glide running.
        up = !up;
        // The target alternates between 2000 and 500 Hz, which are two octaves apart, while the
        // other values stay fixed. Each block therefore starts a glide away from the previous
        // target.
        filter.setParameters(up ? 2000.0f : 500.0f, 1.0f, 2.0f, sFilterTypesEnum::peak, false);
        restore(buffer, input);
        filter.process(juce::dsp::ProcessContextReplacing<double>(block));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_EqFilterGliding)->Arg(64)->Arg(512);

// For comparison: the same per-sample designs as new reference-counted JUCE
// coefficient sets, which is what designing on the heap costs.
void BM_EqDesignPerSampleOnTheHeap(benchmark::State& state)
{
    const auto blockSize = static_cast<size_t>(state.range(0));
    // One reference-counted pointer per sample. Assigning a new set drops the one from the
    // previous iteration, so both allocation and release fall inside the timing.
    std::vector<juce::dsp::IIR::Coefficients<double>::Ptr> slots(blockSize);

    for (auto _ : state)
    {
        // Each sample gets its own frequency, so no design repeats within a block.
        for (size_t i = 0; i < blockSize; ++i)
            slots[i] = juce::dsp::IIR::Coefficients<double>::makePeakFilter(sampleRate, 500.0 + static_cast<double>(i),
                                                                            1.0, 2.0);
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blockSize));
}
BENCHMARK(BM_EqDesignPerSampleOnTheHeap)->Arg(512);

void BM_EqDesignPerSampleInPlace(benchmark::State& state)
{
    const auto blockSize = static_cast<size_t>(state.range(0));
    // The slots are allocated once, before timing, and each design is written into an existing
    // slot.
    std::vector<SvfCoefficients> slots(blockSize);

    for (auto _ : state)
    {
        // Same peak type, rate, frequencies and last two values as the heap version, so the two
        // results differ only in how each design is produced and stored.
        for (size_t i = 0; i < blockSize; ++i)
            designNodeFilter(sFilterTypesEnum::peak, sampleRate, 500.0 + static_cast<double>(i), 1.0, 2.0, slots[i]);
        benchmark::DoNotOptimize(slots.data());
    }
    // The cast matches the type of iterations(), so the product does not narrow.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blockSize));
}
BENCHMARK(BM_EqDesignPerSampleInPlace)->Arg(512);

// A whole bank's filtering: six active nodes in series, at rest.
void BM_EqSixNodesResting(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    EqFilterBank filters;
    // The loop below indexes this array by bank position, so the bank must not have more than six
    // nodes.
    const sFilterTypesEnum types[] = {sFilterTypesEnum::lowPass,   sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak,
                                      sFilterTypesEnum::highShelf, sFilterTypesEnum::highPass, sFilterTypesEnum::peak};
    for (size_t node = 0; node < filters.size(); ++node)
    {
        // Each node sits at the default frequency for its bank position and is prepared right
        // after it is set.
        filters[node].setParameters(sDefaultFreqValues[node], 0.707f, 2.0f, types[node], false);
        filters[node].prepare(stereoSpec(blockSize));
    }
    const auto input = stereoNoise(blockSize);
    auto buffer = input;
    juce::dsp::AudioBlock<double> block(buffer);
    // One context serves every filter in every iteration, because it only refers to the buffer
    // that restore refills.
    const juce::dsp::ProcessContextReplacing<double> context(block);

    for (auto _ : state)
    {
        restore(buffer, input);
        // The filters run in bank order, each on the previous one's output, which makes them a
        // chain in series.
        for (auto& filter : filters)
            filter.process(context);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_EqSixNodesResting)->Arg(512);

// The solo pair of a peak: both designs and both filters, once per block.
void BM_EqSolo(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    EqSoloFilter solo;
    solo.prepare(stereoSpec(blockSize));
    const auto input = stereoNoise(blockSize);
    auto buffer = input;
    juce::dsp::AudioBlock<double> block(buffer);

    for (auto _ : state)
    {
        // The design is repeated each iteration with the same peak at 1000 Hz, so its cost is
        // counted along with the filtering.
        solo.design(sFilterTypesEnum::peak, 1000.0f, 1.0f);
        restore(buffer, input);
        solo.process(juce::dsp::ProcessContextReplacing<double>(block));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_EqSolo)->Arg(512);

// The six stereo combs, summed and normalised (argument: bands switched on).
void BM_Resonator(benchmark::State& state)
{
    constexpr int blockSize = 512;
    Resonator resonator;
    // Only the first range(0) bands are set. With argument 1, the other bands keep whatever state
    // the Resonator starts with.
    for (int band = 0; band < static_cast<int>(state.range(0)); ++band)
    {
        resonator.setGain(band, 0.0f);
        resonator.setFeedback(band, 0.5);
        resonator.setFrequency(band, sDefaultFreqValues[band]);
    }
    // The bands are configured before prepare.
    resonator.prepare(stereoSpec(blockSize));
    const auto input = stereoNoise(blockSize);
    auto buffer = input;
    juce::dsp::AudioBlock<double> block(buffer);

    for (auto _ : state)
    {
        restore(buffer, input);
        resonator.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Resonator)->Arg(1)->Arg(6);

// The whole stage: combs, wet control and dry/wet blend.
void BM_ResonatorStage(benchmark::State& state)
{
    constexpr int blockSize = 512;
    ResonatorStage stage;
    stage.setTargets(0.5f, 1.0f);
    // All Resonator::numberOfBands bands are configured, each following its node's default
    // frequency, unlike the one-band case of BM_Resonator.
    for (int band = 0; band < Resonator::numberOfBands; ++band)
    {
        stage.setGain(band, 0.0f);
        stage.setResonance(band, 0.5);
        stage.followNodeFrequency(band, sDefaultFreqValues[band]);
    }
    stage.prepare(stereoSpec(blockSize));
    // Two float channels are cleared once before timing, so the stage is given zero modulation.
    juce::AudioBuffer<float> modulation(2, blockSize);
    modulation.clear();
    const auto input = stereoNoise(blockSize);
    auto buffer = input;

    for (auto _ : state)
    {
        restore(buffer, input);
        // New double and float blocks are wrapped around the same buffers on each call; the final
        // flag is passed as true every time.
        stage.process(juce::dsp::AudioBlock<double>(buffer), juce::dsp::AudioBlock<float>(modulation), true);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_ResonatorStage);
} // namespace
