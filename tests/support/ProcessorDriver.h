#pragma once

// Drives any juce::AudioProcessor the way a host does (a bus layout, a
// preparation, blocks of fixed or varying size) and checks what comes out.
// Works on the in-process processor and on a hosted VST3 or LV2 instance
// alike, so it depends on JUCE only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test
{
// Loudest output a healthy plug-in may give for the stress signal below, whose
// main input peaks at 0 dBFS: +24 dBFS. At the default gains (input 0 dB,
// output -6 dB) the chain stays close to its input level even with every
// module at full amount: the loudest output measured so, at every rate, block
// size, layout and oversampling factor, is about +8 dBFS (2.6). The margin
// above that is there so that only a runaway (an unstable filter, feedback
// that grows, a gain that jumps to a wild value) crosses the bound, and such a
// fault crosses it by far. Settings with the gains far up (+48 dB in, +12 dB
// out) are not bounded by it.
constexpr float maxOutputPeak = 16.0f;

// A parameter value a test sets, as the host does: normalised 0..1.
struct ParameterSetting
{
    const char* id;
    float normalised;
};

// Every effect module switched on at full amount, saturation and colour at
// their maximum, the global mix at 100 % and every side-chain modulation depth
// at its maximum, so that a side-chain key drives every module.
inline const std::vector<ParameterSetting>& everyModuleAtFullAmount()
{
    static const auto settings = []
    {
        std::vector<ParameterSetting> list;
        const auto atMaximum = [&](std::initializer_list<const char*> ids)
        {
            for (const auto* id : ids)
                list.push_back({id, 1.0f});
        };
        atMaximum({"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"});
        atMaximum({"WowBypass", "ShakeBypass", "HissBypass", "SquealBypass", "HarmBypass", "MagnetBypass",
                   "ResonatorBypass", "PhaseBypass"});
        atMaximum({"doubler", "detune", "sidechainDetune", "sidechain"});
        atMaximum({"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC", "hissSC", "squealSC"});
        atMaximum({"mix", "saturation", "color"});
        return list;
    }();
    return settings;
}

// Sets each setting's parameter, found by its id among the processor's own
// parameters (the in-process processor; a hosted instance names them its own
// way). An id the processor does not have throws, so that a test fails naming it.
inline void applySettings(juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        juce::AudioProcessorParameter* found = nullptr;
        for (auto* parameter : processor.getParameters())
            if (const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
                if (withId->paramID == setting.id)
                    found = parameter;
        if (found == nullptr)
            throw std::invalid_argument(std::string("no parameter \"") + setting.id + "\"");
        found->setValueNotifyingHost(setting.normalised);
    }
}

// The oversampling choice x1, x2, x4 or x8 (index 0 to 3) as a normalised value.
inline float oversamplingIndexNormalised(int index)
{
    return static_cast<float>(index) / 3.0f;
}

// Sets the main bus to `mainChannels` (1 or 2) in and out and the side-chain to
// `sideChannels` (0 disables it). The processor must not be prepared.
inline bool setMainAndSidechain(juce::AudioProcessor& processor, int mainChannels, int sideChannels)
{
    const auto channelSet = [](int channels) {
        return channels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet(channels);
    };
    auto layout = processor.getBusesLayout();
    if (layout.inputBuses.size() < 2 || layout.outputBuses.size() < 1)
        return false;
    layout.inputBuses.getReference(0) = channelSet(mainChannels);
    layout.inputBuses.getReference(1) = channelSet(sideChannels);
    layout.outputBuses.getReference(0) = channelSet(mainChannels);
    return processor.setBusesLayout(layout) && processor.getMainBusNumInputChannels() == mainChannels &&
           processor.getMainBusNumOutputChannels() == mainChannels &&
           processor.getTotalNumInputChannels() == mainChannels + sideChannels;
}

// The side-chain key the robustness runs feed at `seconds`: a loud 60 Hz square gated at 4 Hz, so
// the envelopes open and close all the time.
inline float gatedSquareKey(double seconds)
{
    const auto gateOpen = std::fmod(seconds * 4.0, 1.0) < 0.5;
    return gateOpen ? (std::fmod(seconds * 60.0, 1.0) < 0.5 ? 0.9f : -0.9f) : 0.0f;
}

// Writes sample `index` of a host buffer: `main` on the first `mainChannels` channels, `key` on the
// `sideChannels` that follow.
inline void setMainAndKeySample(juce::AudioBuffer<float>& buffer, int index, float main, float key, int mainChannels,
                                int sideChannels)
{
    for (int channel = 0; channel < mainChannels; ++channel)
        buffer.setSample(channel, index, main);
    for (int channel = mainChannels; channel < mainChannels + sideChannels; ++channel)
        buffer.setSample(channel, index, key);
}

// The input a robustness run feeds, continuous across blocks. On the main bus:
// a burst of noise and a sine peaking at 0 dBFS, then denormal input (some
// hosts pass it on; left out with `denormalInput` false, for paths that hand
// the input on untouched by design), then silence, over which every decaying tail is watched
// for denormals. On the side-chain: the gated square key.
class StressSignal
{
public:
    StressSignal(double sampleRate, double seconds, bool denormalInput = true, std::uint32_t seed = 1)
        : rate(sampleRate)
        , totalSamples(static_cast<std::int64_t>(sampleRate * seconds))
        , burstEnd(totalSamples * 2 / 5)
        , denormalEnd(totalSamples * 3 / 5)
        , denormalValue(denormalInput ? 1.0e-40f : 0.0f)
        , random(seed)
    {
    }

    bool finished() const { return position >= totalSamples; }
    std::int64_t remaining() const { return totalSamples - position; }

    // Fills the first `numSamples` samples of `buffer`: channels below
    // `mainChannels` with the main signal, the following `sideChannels` with the key.
    void fill(juce::AudioBuffer<float>& buffer, int numSamples, int mainChannels, int sideChannels)
    {
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            const auto t = static_cast<double>(position) / rate;
            float main = 0.0f;
            if (position < burstEnd)
                main = noise(random) +
                       0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * t));
            else if (position < denormalEnd)
                main = (position % 2 == 0 ? 1.0f : -1.0f) * denormalValue;

            setMainAndKeySample(buffer, i, main, gatedSquareKey(t), mainChannels, sideChannels);
        }
    }

private:
    double rate;
    std::int64_t totalSamples, burstEnd, denormalEnd;
    float denormalValue;
    std::int64_t position = 0;
    std::mt19937 random;
};

// Describes the first NaN, infinite, denormal or too loud sample among the first
// `numChannels` channels; empty when the block is clean.
inline std::string findOutputFault(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                   float bound = maxOutputPeak)
{
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = buffer.getSample(channel, i);
            const char* fault = nullptr;
            switch (std::fpclassify(sample))
            {
                case FP_NAN:
                    fault = "NaN";
                    break;
                case FP_INFINITE:
                    fault = "infinite";
                    break;
                case FP_SUBNORMAL:
                    fault = "denormal";
                    break;
                default:
                    if (std::abs(sample) > bound)
                        fault = "above the bound";
            }
            if (fault != nullptr)
            {
                std::ostringstream text;
                text << fault << " sample " << sample << " on channel " << channel << " at " << i;
                return text.str();
            }
        }
    return {};
}

// Block sizes as a host sends them: always `fixed`, or (fixed == 0) random
// sizes from 0 to the prepared size, now and then an empty block.
class BlockSizes
{
public:
    BlockSizes(int fixedSize, int preparedSize, std::uint32_t seed = 7)
        : fixed(fixedSize)
        , prepared(preparedSize)
        , random(seed)
    {
    }

    int next()
    {
        if (fixed > 0)
            return fixed;
        if (std::uniform_int_distribution<int>(0, 49)(random) == 0)
            return 0;
        return std::uniform_int_distribution<int>(1, prepared)(random);
    }

private:
    int fixed, prepared;
    std::mt19937 random;
};

struct RunResult
{
    std::string fault; // empty when every block was clean
    float peak = 0.0f;
};

// Feeds the stress signal through a prepared processor for `seconds` and checks
// every output block. Stops at the first faulty block.
inline RunResult runStressSignal(juce::AudioProcessor& processor, double sampleRate, BlockSizes sizes, int preparedSize,
                                 double seconds, float bound = maxOutputPeak, bool denormalInput = true)
{
    const auto mainChannels = processor.getMainBusNumOutputChannels();
    const auto totalInputs = processor.getTotalNumInputChannels();
    const auto sideChannels = totalInputs - processor.getMainBusNumInputChannels();
    juce::AudioBuffer<float> buffer(std::max(totalInputs, processor.getTotalNumOutputChannels()), preparedSize);
    juce::MidiBuffer midi;
    StressSignal signal(sampleRate, seconds, denormalInput);
    RunResult result;

    for (int block = 0; !signal.finished(); ++block)
    {
        const auto numSamples = static_cast<int>(std::min<std::int64_t>(sizes.next(), signal.remaining()));
        buffer.setSize(buffer.getNumChannels(), numSamples, false, false, true);
        buffer.clear();
        signal.fill(buffer, numSamples, mainChannels, sideChannels);
        processor.processBlock(buffer, midi);

        if (auto fault = findOutputFault(buffer, mainChannels, numSamples, bound); !fault.empty())
        {
            result.fault = "block " + std::to_string(block) + " (" + std::to_string(numSamples) + " samples): " + fault;
            return result;
        }
        for (int channel = 0; channel < mainChannels; ++channel)
            result.peak = std::max(result.peak, buffer.getMagnitude(channel, 0, numSamples));
    }
    return result;
}

// The host situations a robustness grid covers: mono and stereo main buses,
// each with the side-chain absent, mono and stereo; fixed block sizes from one
// sample to 4096, and (0) random sizes up to a prepared 1024.
struct BusLayout
{
    int mainChannels, sideChannels;
};

inline constexpr BusLayout everyBusLayout[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
inline constexpr int everyBlockPlan[] = {1, 32, 64, 512, 4096, 0};
inline constexpr int preparedForRandomBlocks = 1024;

struct GridCase
{
    double sampleRate;
    int blockPlan;
    BusLayout layout;

    int preparedSize() const { return blockPlan == 0 ? preparedForRandomBlocks : blockPlan; }

    std::string describe() const
    {
        return std::to_string(static_cast<int>(sampleRate)) + " Hz, block " +
               (blockPlan == 0 ? std::string("random") : std::to_string(blockPlan)) + ", main " +
               std::to_string(layout.mainChannels) + " side " + std::to_string(layout.sideChannels);
    }
};

struct GridResult
{
    bool layoutAccepted = false;
    RunResult run;
};

// Releases the processor, sets the case's layout, prepares it and runs
// `seconds` of the stress signal in the case's block sizes.
inline GridResult runGridCase(juce::AudioProcessor& processor, const GridCase& gridCase, double seconds)
{
    GridResult result;
    processor.releaseResources();
    result.layoutAccepted = setMainAndSidechain(processor, gridCase.layout.mainChannels, gridCase.layout.sideChannels);
    if (!result.layoutAccepted)
        return result;

    const auto prepared = gridCase.preparedSize();
    processor.prepareToPlay(gridCase.sampleRate, prepared);
    result.run =
        runStressSignal(processor, gridCase.sampleRate, BlockSizes(gridCase.blockPlan, prepared), prepared, seconds);
    return result;
}

// A host's audio thread: processes the stress signal in blocks of random size
// up to `maxBlockSize` on a thread of its own until stopped, and remembers the
// first NaN, infinite or denormal output. Levels are not bounded, since other
// threads may set any value meanwhile.
class AudioThread
{
public:
    AudioThread(juce::AudioProcessor& processorToRun, double sampleRate, int maxBlockSize, bool denormalInput = true)
        : processor(processorToRun)
        , rate(sampleRate)
        , maxBlock(maxBlockSize)
        , withDenormals(denormalInput)
        , thread([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void waitForBlocks(int count) const
    {
        while (blocks.load() < count && !failed.load())
            std::this_thread::yield();
    }

    int blocksProcessed() const { return blocks.load(); }

    // Stops the thread and returns the first fault, empty when every block was clean.
    std::string stop()
    {
        keepRunning = false;
        if (thread.joinable())
            thread.join();
        return fault;
    }

private:
    void run()
    {
        const auto mainChannels = processor.getMainBusNumOutputChannels();
        const auto sideChannels = processor.getTotalNumInputChannels() - processor.getMainBusNumInputChannels();
        juce::AudioBuffer<float> buffer(
            std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), maxBlock);
        juce::MidiBuffer midi;
        BlockSizes sizes(0, maxBlock);
        auto signal = std::make_unique<StressSignal>(rate, 2.0, withDenormals);

        while (keepRunning.load())
        {
            if (signal->finished())
                signal = std::make_unique<StressSignal>(rate, 2.0, withDenormals);
            const auto numSamples = sizes.next();
            buffer.setSize(buffer.getNumChannels(), numSamples, false, false, true);
            buffer.clear();
            signal->fill(buffer, numSamples, mainChannels, sideChannels);
            processor.processBlock(buffer, midi);

            auto found = findOutputFault(buffer, mainChannels, numSamples, std::numeric_limits<float>::max());
            if (!found.empty())
            {
                fault = "block " + std::to_string(blocks.load()) + ": " + found;
                failed = true;
                return;
            }
            ++blocks;
        }
    }

    juce::AudioProcessor& processor;
    double rate;
    int maxBlock;
    bool withDenormals;
    std::atomic<bool> keepRunning{true};
    std::atomic<bool> failed{false};
    std::atomic<int> blocks{0};
    std::string fault;
    std::thread thread;
};
} // namespace test
