// What the densest automation a host sends costs a process call of the built VST3: a stream of
// white noise at 48 kHz in stereo blocks, the host's points placed every few samples along slow
// curves, each case beside the same curves sent as one point per block (the same values at the
// blocks' starts). Each figure is the plug-in's process call alone, the host's making of the block
// left out; beside the mean, the median, 99th percentile and worst block in microseconds.

#include "support/MusicalSettings.h"
#include "support/PluginParameterLayout.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"
#include "support/TapeStates.h"
#include "support/TestProcessor.h"
#include "vst3/Vst3RawHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace
{
using host::Vst3RawHost;
using Settings = test::musical::Settings;
using test::musical::normalisedOf;

constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;
// Points every this many samples: one at each block's start.
constexpr int oncePerBlock = 0;

// One parameter's automation: its value at each sample of the stream.
struct Lane
{
    std::string id;
    std::function<float(std::int64_t sample)> valueAt;
};

// A slow sine between two normalised values, starting at `phase` (radians).
std::function<float(std::int64_t)> sweep(float low, float high, double periodSeconds, double phase = 0.0)
{
    return [=](std::int64_t sample)
    {
        const auto turn =
            2.0 * juce::MathConstants<double>::pi * static_cast<double>(sample) / (periodSeconds * sampleRate) + phase;
        return low + (high - low) * static_cast<float>(0.5 + 0.5 * std::sin(turn));
    };
}

enum class Order
{
    ascending,
    // Each queue's points from the last offset to the first, as a broken host hands them over.
    descending
};

// A block's points: each lane's every `spacing` samples from the block's start (once, at the
// start, for oncePerBlock), in the given order.
std::vector<Vst3RawHost::ParameterChange> pointsOfBlock(const std::vector<Lane>& lanes, std::int64_t blockStart,
                                                        int samples, int spacing, Order order)
{
    std::vector<Vst3RawHost::ParameterChange> points;
    const auto step = spacing == oncePerBlock ? samples : spacing;
    for (const auto& lane : lanes)
    {
        const auto id = Vst3RawHost::parameterIdOf(lane.id.c_str());
        for (int offset = 0; offset < samples; offset += step)
            points.push_back({id, offset, lane.valueAt(blockStart + offset)});
    }
    if (order == Order::descending)
        std::reverse(points.begin(), points.end());
    return points;
}

// The built VST3 playing white noise in blocks: the settings as points of the first block. A keyed
// stream plays other white noise into the side-chain too.
class NoiseStream
{
public:
    NoiseStream(int maxBlockLength, const Settings& settings, bool keyed = false)
        : input(2, maxBlockLength)
        , output(2, maxBlockLength)
        , key(keyed ? 2 : 0, maxBlockLength)
    {
        loaded = plugin.isLoaded() && plugin.prepare(sampleRate, maxBlockLength, keyed);
        for (const auto& [id, normalised] : settings)
            pending.push_back({Vst3RawHost::parameterIdOf(id.c_str()), 0, normalised});
        for (std::uint32_t channel = 0; channel < 4; ++channel)
            noise[channel] = test::makeNoise<float>(static_cast<int>(sampleRate), channel + 1, 0.5);
    }

    bool isLoaded() const { return loaded; }
    // Whether the plug-in refused a block: its time is no figure then.
    bool refusedABlock() const { return refused; }
    std::int64_t position() const { return played; }

    // Plays the next block with `points` (offsets inside it); gives how long the plug-in took.
    double play(int samples, const std::vector<Vst3RawHost::ParameterChange>& points)
    {
        const auto fill = [&](juce::AudioBuffer<float>& buffer, std::size_t firstNoise)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto& source = noise[firstNoise + static_cast<size_t>(channel)];
                for (int i = 0; i < samples; ++i)
                    buffer.setSample(channel, i, source[static_cast<size_t>(played + i) % source.size()]);
            }
        };
        fill(input, 0);
        fill(key, 2);
        pending.insert(pending.end(), points.begin(), points.end());
        if (plugin.process(samples, input.getArrayOfWritePointers(),
                           key.getNumChannels() > 0 ? key.getArrayOfWritePointers() : nullptr,
                           output.getArrayOfWritePointers(), pending) != Steinberg::kResultTrue)
            refused = true;
        pending.clear();
        played += samples;
        return plugin.secondsOfLastProcess();
    }

private:
    Vst3RawHost plugin{VORNALT_VST3_BUNDLE};
    bool loaded = false, refused = false;
    juce::AudioBuffer<float> input, output, key;
    std::vector<float> noise[4];
    std::vector<Vst3RawHost::ParameterChange> pending;
    std::int64_t played = 0;
};

// The median, 99th percentile and worst of the blocks' times, as counters in microseconds.
void reportBlockTimes(benchmark::State& state, std::vector<double> seconds)
{
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double share)
    { return 1.0e6 * seconds[std::min(seconds.size() - 1, static_cast<size_t>(share * seconds.size()))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["worst_us"] = 1.0e6 * seconds.back();
}

// A case: the settings, and the lanes the host automates on top.
struct Automation
{
    Settings settings;
    std::vector<Lane> lanes;
};

// One iteration is one block of the stream; the arguments are the spacing of the points and
// whether they are handed over in descending order.
void playAutomation(benchmark::State& state, const std::function<Automation()>& makeAutomation)
{
    const auto spacing = static_cast<int>(state.range(0));
    const auto order = state.range(1) != 0 ? Order::descending : Order::ascending;
    const auto automation = makeAutomation();
    NoiseStream stream(blockLength, automation.settings);
    if (!stream.isLoaded())
    {
        state.SkipWithError("the VST3 did not load");
        return;
    }
    std::vector<double> seconds;
    for (auto _ : state)
    {
        const auto points = pointsOfBlock(automation.lanes, stream.position(), blockLength, spacing, order);
        seconds.push_back(stream.play(blockLength, points));
        state.SetIterationTime(seconds.back());
    }
    if (stream.refusedABlock())
        state.SkipWithError("the VST3 refused a block");
    reportBlockTimes(state, std::move(seconds));
}

// Node 0 a +12 dB peak at 1 kHz, fully pulled (its pull and the global pull at 1), its gain swept
// between 0 and +12 dB twice a second.
Automation pulledNodeGain()
{
    return {{{"pull", 1.0f},
             {"pull0", 1.0f},
             {"filterType0", 0.5f},
             {"filterFreq0", normalisedOf("filterFreq0", 1000.0f)},
             {"filterGain0", normalisedOf("filterGain0", 12.0f)}},
            {{"filterGain0", sweep(normalisedOf("filterGain0", 0.0f), normalisedOf("filterGain0", 12.0f), 0.5)}}};
}

// The output gain swept between -18 and 0 dB.
Automation outputGain()
{
    return {{}, {{"output", sweep(normalisedOf("output", -18.0f), normalisedOf("output", 0.0f), 0.5)}}};
}

// The speed of the modulators swept over its whole range, Wow and Shake on.
Automation speed()
{
    return {{{"WowBypass", 1.0f}, {"wow", 0.5f}, {"ShakeBypass", 1.0f}, {"shake", 0.5f}},
            {{"speed", sweep(0.0f, 1.0f, 0.5)}}};
}

// Node 0's gain and frequency and the output gain.
Automation threeParameters()
{
    return {{{"filterGain0", normalisedOf("filterGain0", 6.0f)}},
            {{"filterGain0", sweep(normalisedOf("filterGain0", -12.0f), normalisedOf("filterGain0", 12.0f), 0.5)},
             {"filterFreq0", sweep(normalisedOf("filterFreq0", 200.0f), normalisedOf("filterFreq0", 2000.0f), 0.7)},
             {"output", sweep(normalisedOf("output", -18.0f), normalisedOf("output", 0.0f), 0.3)}}};
}

// The first four nodes' frequency, gain, quality and pull, each at its own pace.
Automation sixteenParameters()
{
    Automation automation{{{"pull", 1.0f}}, {}};
    for (int node = 0; node < 4; ++node)
    {
        const auto index = std::to_string(node);
        const auto phase = static_cast<double>(node);
        automation.lanes.push_back({"filterFreq" + index, sweep(0.3f, 0.7f, 0.5 + 0.1 * node, phase)});
        automation.lanes.push_back({"filterGain" + index, sweep(0.25f, 0.75f, 0.6 + 0.1 * node, phase)});
        automation.lanes.push_back({"filterQual" + index, sweep(0.1f, 0.5f, 0.7 + 0.1 * node, phase)});
        automation.lanes.push_back({"pull" + index, sweep(0.0f, 1.0f, 0.8 + 0.1 * node, phase)});
    }
    return automation;
}

// Every parameter: each continuous one swept a little around its default, each switch and choice
// held at its default.
Automation everyParameter()
{
    const test::TestProcessor parameters(test::makePluginParameterLayout());
    Automation automation;
    double phase = 0.0;
    for (auto* parameter : parameters.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        const auto home = parameter->getDefaultValue();
        if (parameter->isDiscrete() || parameter->isBoolean())
            automation.lanes.push_back({withId->paramID.toStdString(), [home](std::int64_t) { return home; }});
        else
            automation.lanes.push_back({withId->paramID.toStdString(),
                                        sweep(std::max(0.0f, home - 0.1f), std::min(1.0f, home + 0.1f), 0.5, phase)});
        phase += 0.3;
    }
    return automation;
}

// The oversampling factor stepping x1, x2, x4, x8 and round again, a step each 32 samples, with the
// saturation on.
Automation oversamplingSteps()
{
    return {{{"saturation", 0.8f}}, {{"oversampling", [](std::int64_t sample) {
                                          return test::oversamplingIndexNormalised(static_cast<int>((sample / 32) % 4));
                                      }}}};
}

constexpr int ascending = 0, descending = 1;

BENCHMARK_CAPTURE(playAutomation, pulledNodeGain, std::function<Automation()>(pulledNodeGain))
    ->ArgNames({"spacing", "descending"})
    ->Args({1, ascending})
    ->Args({16, ascending})
    ->Args({oncePerBlock, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playAutomation, output, std::function<Automation()>(outputGain))
    ->ArgNames({"spacing", "descending"})
    ->Args({1, ascending})
    ->Args({oncePerBlock, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playAutomation, speed, std::function<Automation()>(speed))
    ->ArgNames({"spacing", "descending"})
    ->Args({1, ascending})
    ->Args({8, ascending})
    ->Args({32, ascending})
    ->Args({oncePerBlock, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playAutomation, threeParameters, std::function<Automation()>(threeParameters))
    ->ArgNames({"spacing", "descending"})
    ->Args({8, ascending})
    ->Args({oncePerBlock, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Also handed over in descending order, as a broken host does.
BENCHMARK_CAPTURE(playAutomation, sixteenParameters, std::function<Automation()>(sixteenParameters))
    ->ArgNames({"spacing", "descending"})
    ->Args({8, ascending})
    ->Args({8, descending})
    ->Args({oncePerBlock, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Two and 64 points in a block of 512.
BENCHMARK_CAPTURE(playAutomation, everyParameter, std::function<Automation()>(everyParameter))
    ->ArgNames({"spacing", "descending"})
    ->Args({256, ascending})
    ->Args({8, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playAutomation, oversampling, std::function<Automation()>(oversamplingSteps))
    ->ArgNames({"spacing", "descending"})
    ->Args({32, ascending})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Times one run of a fresh stream per iteration: `playRun(stream, seconds)` plays it, adding the
// time of each block it times to `seconds`. A stream that does not load or refuses a block gives no
// figure.
template<typename PlayRun>
void timeFreshStreams(benchmark::State& state, int maxBlockLength, const Settings& settings, bool keyed,
                      PlayRun&& playRun)
{
    std::vector<double> seconds;
    for (auto _ : state)
    {
        NoiseStream stream(maxBlockLength, settings, keyed);
        if (!stream.isLoaded())
        {
            state.SkipWithError("the VST3 did not load");
            return;
        }
        const auto timedBefore = seconds.size();
        playRun(stream, seconds);
        state.SetIterationTime(
            std::accumulate(seconds.begin() + static_cast<std::ptrdiff_t>(timedBefore), seconds.end(), 0.0));
        if (stream.refusedABlock())
        {
            state.SkipWithError("the VST3 refused a block");
            return;
        }
    }
    reportBlockTimes(state, std::move(seconds));
}

// Ordinary automation on a busy chain: every module on at full amount, the saturation at x8, the
// looper holding the tape for the first second and then released, so that it runs; each of the six
// nodes' type and gain changed once per block (or not at all, for the run to compare with). One
// iteration is a whole run of six seconds in blocks of the given length, a fresh instance each time.
void ordinaryAutomation(benchmark::State& state)
{
    const auto samples = static_cast<int>(state.range(0));
    const auto automated = state.range(1) != 0;
    constexpr double runSeconds = 6.0, releaseSeconds = 1.0;
    const auto blocks = static_cast<int>(runSeconds * sampleRate) / samples;
    const auto releaseBlock = static_cast<int>(releaseSeconds * sampleRate) / samples;

    Settings settings;
    for (const auto& setting : test::everyModuleAtFullAmount())
        settings.emplace_back(setting.id, setting.normalised);
    settings.emplace_back("oversampling", test::oversamplingIndexNormalised(3));
    settings.insert(settings.end(), test::tape::looperHolding.begin(), test::tape::looperHolding.end());

    timeFreshStreams(
        state, samples, settings, false,
        [&](NoiseStream& stream, std::vector<double>& seconds)
        {
            for (int block = 0; block < blocks; ++block)
            {
                std::vector<Vst3RawHost::ParameterChange> points;
                if (block == releaseBlock)
                    for (const auto& [id, normalised] : test::tape::released)
                        points.push_back({Vst3RawHost::parameterIdOf(id.c_str()), 0, normalised});
                for (int node = 0; automated && node < 6; ++node)
                {
                    const auto index = std::to_string(node);
                    const auto type = static_cast<float>((block + node) % 5) / 4.0f;
                    const auto gain = 0.5f + 0.25f * static_cast<float>(std::sin(1.7 * block + node));
                    points.push_back({Vst3RawHost::parameterIdOf(("filterType" + index).c_str()), 0, type});
                    points.push_back({Vst3RawHost::parameterIdOf(("filterGain" + index).c_str()), 0, gain});
                }
                seconds.push_back(stream.play(samples, points));
            }
        });
}

BENCHMARK(ordinaryAutomation)
    ->ArgNames({"block", "automated"})
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

// The setting the chain is compared with the peer tape plug-in on (bench/EngineBench.cpp), through
// the built VST3: every stage on, Detune's tape held, the side-chain keyed by white noise with its
// depths halfway, x1, in blocks of 512; argument 1 sets the six nodes at +3 dB. The first five
// seconds bring the tape to where it holds and are not timed; then five seconds, block by block.
void everyStageTapeHeld(benchmark::State& state)
{
    constexpr int samples = 512;
    constexpr double settleSeconds = 5.0, timedSeconds = 5.0;
    Settings settings;
    for (const auto* id : {"wow",         "shake",        "hiss",       "squeal",          "harm",
                           "magnet",      "resonator",    "phase",      "WowBypass",       "ShakeBypass",
                           "HissBypass",  "SquealBypass", "HarmBypass", "MagnetBypass",    "ResonatorBypass",
                           "PhaseBypass", "doubler",      "detune",     "sidechainDetune", "sidechain",
                           "mix"})
        settings.emplace_back(id, 1.0f);
    settings.emplace_back("saturation", normalisedOf("saturation", 1.0f));
    settings.emplace_back("color", normalisedOf("color", 0.5f));
    for (const auto* id : {"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC", "hissSC", "squealSC"})
        settings.emplace_back(id, normalisedOf(id, 0.5f));
    for (int node = 0; state.range(0) != 0 && node < 6; ++node)
    {
        const auto id = "filterGain" + std::to_string(node);
        settings.emplace_back(id, normalisedOf(id, 3.0f));
    }

    timeFreshStreams(state, samples, settings, true,
                     [&](NoiseStream& stream, std::vector<double>& seconds)
                     {
                         for (int block = 0; block < static_cast<int>(settleSeconds * sampleRate) / samples; ++block)
                             stream.play(samples, {});
                         for (int block = 0; block < static_cast<int>(timedSeconds * sampleRate) / samples; ++block)
                             seconds.push_back(stream.play(samples, {}));
                     });
}

BENCHMARK(everyStageTapeHeld)
    ->ArgName("nodes")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
