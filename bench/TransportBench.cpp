#include "BenchSupport.h"
#include "dsp/modules/Detune.h"
#include "dsp/modules/DetuneStage.h"
#include "dsp/modules/Sidechain.h"
#include "dsp/modules/SidechainDetune.h"
#include "parameters/Config.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

using bench::stereoNoise;

std::vector<float> noise(size_t n, float amplitude = 1.0f)
{
    return test::makeNoise<float>(static_cast<int>(n), 3, amplitude);
}

// The plug-in's parameters on a do-nothing processor, for the stages that
// listen to their groups. The processor needs JUCE's message-thread singletons.
struct PluginState
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<test::TestProcessor> processor =
        std::make_unique<test::TestProcessor>(test::makePluginParameterLayout());

    juce::AudioProcessorValueTreeState& state() { return processor->state; }

    void set(const juce::String& id, float value) { test::setParameter(state(), id, value); }
};

quorin::Detune makeTransport(double sampleRate, double stopMs, double recoverMs, double rewindMs)
{
    quorin::Detune transport;
    transport.prepare({sampleRate, blockSize, 2});
    transport.setStopTime(stopMs);
    transport.setRecoverTime(recoverMs);
    transport.setRewindTime(rewindMs);
    return transport;
}

// The transport, per stereo sample, in the state given by the argument:
// 0 at rest (what the side-chain detune pays while its key is quiet),
// 1 engaged (stopping, then running backwards), 2 frozen (looper playing).
void BM_TapeTransport(benchmark::State& state)
{
    const auto mode = state.range(0);
    auto transport = makeTransport(48000.0, 6000.0, 6000.0, 2000.0);
    transport.setFreezeEnabled(mode == 2);
    auto buffer = stereoNoise(blockSize);
    if (mode >= 1)
    {
        transport.setEngaged(true);
        for (int i = 0; i < 48000; ++i)
        {
            double left = 0.0, right = 0.0;
            transport.process(left, right);
        }
    }
    if (mode == 2)
        transport.setEngaged(false);

    for (auto _ : state)
    {
        auto* left = buffer.getWritePointer(0);
        auto* right = buffer.getWritePointer(1);
        for (int i = 0; i < blockSize; ++i)
            transport.process(left[i], right[i]);
        benchmark::DoNotOptimize(left);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    state.SetLabel(mode == 0 ? "at rest" : (mode == 1 ? "engaged" : "frozen"));
}
BENCHMARK(BM_TapeTransport)->DenseRange(0, 2, 1);

// Preparing the transport allocates and clears its 20 s stereo tape; argument: sample rate.
void BM_TapeTransportPrepare(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    for (auto _ : state)
    {
        quorin::Detune transport;
        transport.prepare({rate, blockSize, 2});
        benchmark::DoNotOptimize(&transport);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(20.0 * rate) * 2 * 8);
}
BENCHMARK(BM_TapeTransportPrepare)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

// One sample and emptying the tape: what switching the side-chain detune off
// costs on the audio thread, whatever the length of the tape; argument: sample rate.
void BM_TapeTransportClear(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    auto transport = makeTransport(rate, 2000.0, 2000.0, 2000.0);
    for (auto _ : state)
    {
        // One sample on the tape, so that the clear has something to do.
        double left = 1.0, right = 1.0;
        transport.process(left, right);
        transport.clearTape();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TapeTransportClear)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);

// The Detune stage with 6 s stop, recover and rewind times, driven by its
// switch: at rest; held, after the 12 s of stop and reverse run (the tape
// plays on behind a constant lag, the vibrato at rest); or toggled so that
// the tape never rests: 5 s engaged (stopping, the vibrato on), then released
// for the 2.5 s its rewind takes.
class DetuneStageRig
{
public:
    enum Mode
    {
        atRest = 0,
        switchHeld = 1,
        tapeMoving = 2
    };

    // Samples of one engage-and-release cycle of the moving tape.
    static constexpr int cycleSamples = 15 * 48000 / 2;

    DetuneStageRig(Mode drive, int blockLength)
        : mode(drive)
        , buffer(stereoNoise(blockLength))
    {
        plugin.set("downtime", 6000.0f);
        plugin.set("uptime", 6000.0f);
        plugin.set("uptime2", 6000.0f);
        stage.prepare({48000.0, static_cast<juce::uint32>(blockLength), 2});
        stage.setEngaged(mode != atRest);
        if (mode == switchHeld)
            process(13 * 48000);
    }

    // Runs `numSamples` samples (whole blocks) through the stage.
    void process(int numSamples)
    {
        const auto length = buffer.getNumSamples();
        for (int done = 0; done < numSamples; done += length)
        {
            if (mode == tapeMoving)
            {
                const auto engaged = elapsed % cycleSamples < engagedSamples;
                if (engaged != stage.getTransport().isEngaged())
                    stage.setEngaged(engaged);
                elapsed += length;
            }
            stage.process(juce::dsp::AudioBlock<double>(buffer));
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    }

    int getBlockLength() const { return buffer.getNumSamples(); }

    static const char* label(Mode mode)
    {
        return mode == atRest ? "at rest" : (mode == switchHeld ? "switch held" : "tape moving");
    }

private:
    static constexpr long long engagedSamples = 5 * 48000;

    PluginState plugin;
    quorin::DetuneStage stage{plugin.state()};
    Mode mode;
    juce::AudioBuffer<double> buffer;
    long long elapsed = 0;
};

// One block per iteration at rest or held, one whole cycle of the moving tape.
void runDetuneStage(benchmark::State& state, DetuneStageRig::Mode mode, int blockLength)
{
    DetuneStageRig rig(mode, blockLength);
    const auto samplesPerIteration = mode == DetuneStageRig::tapeMoving
                                         ? (DetuneStageRig::cycleSamples + blockLength - 1) / blockLength * blockLength
                                         : blockLength;
    for (auto _ : state)
        rig.process(samplesPerIteration);
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
}

// The Detune stage per 512-sample block; argument: the mode of DetuneStageRig.
void BM_DetuneStage(benchmark::State& state)
{
    const auto mode = static_cast<DetuneStageRig::Mode>(state.range(0));
    runDetuneStage(state, mode, blockSize);
    state.SetLabel(DetuneStageRig::label(mode));
}
BENCHMARK(BM_DetuneStage)->Arg(0)->Arg(1)->Arg(2);

// The Detune stage with the tape moving, against the block size; argument:
// block size.
void BM_DetuneStageBlockSize(benchmark::State& state)
{
    runDetuneStage(state, DetuneStageRig::tapeMoving, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DetuneStageBlockSize)->RangeMultiplier(2)->Range(32, 4096)->Unit(benchmark::kMillisecond);

// The side-chain envelope and all eight modulation blocks per 512-sample block
// of a stereo key, with the side-chain switch on and every depth set.
void BM_SidechainEnvelopeAndModulation(benchmark::State& state)
{
    PluginState plugin;
    for (const auto* id : {"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC", "hissSC", "squealSC"})
        plugin.set(id, 0.5f);
    quorin::SidechainProcessor<float> sidechain(plugin.state());
    sidechain.prepare({48000.0, blockSize, 2});
    sidechain.setEnabled(true);
    const auto key = noise(blockSize, 0.5f);
    const float* channels[] = {key.data(), key.data()};
    const juce::dsp::AudioBlock<const float> keyBlock(channels, 2, blockSize);

    for (auto _ : state)
    {
        sidechain.processEnvelope(keyBlock);
        for (int target = 0; target < 8; ++target)
        {
            bool active = true;
            auto block =
                sidechain.getModulationBlock(static_cast<quorin::sidechain::Sliders>(target), blockSize, active);
            benchmark::DoNotOptimize(block.getChannelPointer(0));
        }
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_SidechainEnvelopeAndModulation);

// The side-chain detune per block of `length` samples, with a quiet key (the
// tape rests and is skipped) or a loud one. Under the loud key the tape first
// runs its 12 s of stop and reverse run and then plays on behind the lag;
// that steady state is what is measured.
void runSidechainDetune(benchmark::State& state, int length, bool loudKey)
{
    PluginState plugin;
    quorin::SidechainDetuneProcessor<double> detune(plugin.state());
    detune.prepare({48000.0, static_cast<juce::uint32>(length), 2});
    detune.setEnabled(true);
    auto buffer = stereoNoise(length);
    const auto key = noise(static_cast<size_t>(length), loudKey ? 1.0f : 0.01f);
    const float* channels[] = {key.data()};
    const juce::dsp::AudioBlock<const float> keyBlock(channels, 1, static_cast<size_t>(length));

    const auto processBlock = [&]
    {
        auto block = juce::dsp::AudioBlock<double>(buffer);
        detune.process(block, keyBlock);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    };
    if (loudKey)
        for (int done = 0; done < 13 * 48000; done += length)
            processBlock();

    for (auto _ : state)
        processBlock();
    state.SetItemsProcessed(state.iterations() * length);
}

// Per 512-sample block: argument 0 with a quiet key, 1 with a loud key.
void BM_SidechainDetune(benchmark::State& state)
{
    runSidechainDetune(state, blockSize, state.range(0) == 1);
    state.SetLabel(state.range(0) == 0 ? "quiet key" : "loud key");
}
BENCHMARK(BM_SidechainDetune)->Arg(0)->Arg(1);

// With a loud key, per sample against the block size; argument: block size.
void BM_SidechainDetuneBlockSize(benchmark::State& state)
{
    runSidechainDetune(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_SidechainDetuneBlockSize)->RangeMultiplier(2)->Range(32, 4096);
} // namespace
