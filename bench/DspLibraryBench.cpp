/*
 * Times library-level DSP blocks one by one with Google Benchmark: real FFTs in both directions,
 * an FFT convolver fed one sample at a time, the rebuild of a linear-phase peak's impulse
 * response, the Color module on stereo blocks, and a vibrato. Each benchmark builds and prepares
 * its processor at 48 kHz and makes its noise before the timed loop. Inside the loop it processes
 * and passes the output to DoNotOptimize, so the work cannot be optimised away. Most report
 * samples as items, so throughput can be compared per sample across sizes.
 */
#include "BenchSupport.h"
#include "dsp/afw/Vibrato.h"
#include "dsp/audiodev/FFT.h"
#include "dsp/audiodev/FilterFIR.h"
#include "dsp/modules/Color.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using bench::stereoNoise;

// Mono noise of n samples from the tests' generator at its default seed and amplitude; the size_t
// count is narrowed to int for it.
std::vector<double> noise(size_t n)
{
    return test::makeNoise<double>(static_cast<int>(n));
}

// Forward and inverse real transforms by size (argument: log2 of the size).
void BM_RealFftForward(benchmark::State& state)
{
    // The argument is the transform's order, so getSize() is 2^order: order 8 gives 256 samples
    // and order 12 gives 4096.
    AudioDev::FFT::RealTransform fft(static_cast<int>(state.range(0)), false);
    const auto input = noise(static_cast<size_t>(fft.getSize()));
    std::vector<double> re(input.size()), im(input.size());
    for (auto _ : state)
    {
        // process writes its result into re, so the same noise is copied back before every
        // transform to keep each iteration on identical input.
        std::copy(input.begin(), input.end(), re.begin());
        fft.process(re.data(), im.data(), AudioDev::FFT::Direction::forward);
        benchmark::DoNotOptimize(re.data());
    }
    // Items are iterations times transform size, so items per second is a per-sample rate that is
    // comparable across sizes.
    state.SetItemsProcessed(state.iterations() * fft.getSize());
}
BENCHMARK(BM_RealFftForward)->DenseRange(8, 12, 1);

void BM_RealFftInverse(benchmark::State& state)
{
    AudioDev::FFT::RealTransform fft(static_cast<int>(state.range(0)), false);
    const auto spectrumRe = noise(static_cast<size_t>(fft.getSize()));
    std::vector<double> re(spectrumRe.size()), im(spectrumRe.size());
    for (auto _ : state)
    {
        std::copy(spectrumRe.begin(), spectrumRe.end(), re.begin());
        // im is cleared every time, so each inverse starts from the same purely real spectrum and
        // not from the previous result.
        std::fill(im.begin(), im.end(), 0.0);
        fft.process(re.data(), im.data(), AudioDev::FFT::Direction::inverse);
        benchmark::DoNotOptimize(re.data());
    }
    state.SetItemsProcessed(state.iterations() * fft.getSize());
}
BENCHMARK(BM_RealFftInverse)->DenseRange(8, 12, 1);

// One channel of the 1024-tap smoothed convolver, per host block (argument: block size).
void BM_ConvolverBlock(benchmark::State& state)
{
    auto convolver = std::make_unique<AudioDev::Convolution::ConvolverFFTSmooth<1024, 250>>();
    convolver->prepare(48000.0);
    auto ir = noise(1024);
    for (auto& tap : ir)
        tap *= 0.01; // below unity gain, so the re-processed block cannot grow
    // The response is loaded after prepare.
    convolver->loadImpulseResponse(ir.data());
    const auto blockSize = static_cast<size_t>(state.range(0));
    auto block = noise(blockSize);
    // The block is never restored, so from the second iteration on the convolver processes its own
    // earlier output. This is why the taps were scaled down.
    for (auto _ : state)
    {
        for (auto& x : block)
            convolver->process(x);
        benchmark::DoNotOptimize(block.data());
    }
    // One item per sample of the host block, so items per second can be compared across block
    // sizes 64 to 4096.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvolverBlock)->Arg(64)->Arg(512)->Arg(1024)->Arg(4096);

// Redesign of the linear-phase peak after a speed change (runs on the audio thread).
void BM_LinearPhasePeakRebuild(benchmark::State& state)
{
    auto filter = std::make_unique<AudioDev::FilterFIR::LinearPhasePeakStereo<1024, 250>>();
    filter->prepare(48000.0);
    double frequency = 5000.0;
    for (auto _ : state)
    {
        // The frequency rises by 1% per iteration and wraps back to 2500 Hz once it is above 9000
        // Hz, so every setFrequency call gets a new value: 5000 becomes 5050, then 5100.5.
        frequency = frequency > 9000.0 ? 2500.0 : frequency * 1.01;
        filter->setFrequency(frequency);
        // Reading the impulse response keeps the redesign from being discarded. No items are
        // counted, so the result is the time per redesign.
        benchmark::DoNotOptimize(filter->getImpulseResponse().data());
    }
}
BENCHMARK(BM_LinearPhasePeakRebuild);

void BM_ColorBlock(benchmark::State& state)
{
    Color color;
    color.setMix(1.0);
    // The second argument is a percentage: 0 and 70 become colour 0.0 and 0.7.
    color.setColor(static_cast<double>(state.range(1)) / 100.0);
    color.prepare(48000.0);
    // Fresh input every time: the boost would otherwise compound over the runs.
    const auto input = stereoNoise(static_cast<int>(state.range(0)));
    auto buffer = input;
    // The block wraps buffer's storage. makeCopyOf is told to avoid reallocating and copies a
    // buffer of the same size, so the block stays valid over all iterations.
    juce::dsp::AudioBlock<double> block(buffer);
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        color.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ColorBlock)->Args({512, 0})->Args({512, 70});

// Automation: a new color value in every block, so the shelves never rest.
void BM_ColorAutomated(benchmark::State& state)
{
    Color color;
    color.setMix(1.0);
    color.setColor(0.7);
    color.prepare(48000.0);
    const auto input = stereoNoise(static_cast<int>(state.range(0)));
    auto buffer = input;
    juce::dsp::AudioBlock<double> block(buffer);
    bool up = false;
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        up = !up;
        // The colour is changed before process, so each new value applies to the block that was
        // just copied in.
        color.setColor(up ? 0.75 : 0.7);
        color.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ColorAutomated)->Arg(512);

void BM_VibratoBlock(benchmark::State& state)
{
    afw::dsp::Vibrato<double> vibrato(27);
    vibrato.getLfo().setRate(0.545f);
    // Prepared for 512-sample stereo blocks, which matches the 512-sample buffer processed each
    // iteration.
    vibrato.prepare({48000.0, 512, 2});
    auto buffer = stereoNoise(512);
    juce::dsp::AudioBlock<double> block(buffer);
    // The buffer is never refilled, so each iteration processes the previous output; the item
    // count assumes exactly 512 samples per iteration.
    for (auto _ : state)
    {
        juce::dsp::ProcessContextReplacing<double> context(block);
        vibrato.process(context, 1.0f);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_VibratoBlock);
} // namespace
