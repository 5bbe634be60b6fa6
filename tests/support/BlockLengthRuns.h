#pragma once

// A run that a host may cut into blocks of any length: two seconds of a sine
// and noise with a side-chain key, a stretch of silence on both near the end,
// and parameter changes at fixed samples. Rendered in blocks of different
// lengths, it must come out the same, bit for bit: every glide, fade and
// start-up, and everything a stage does now and then, runs by samples, and a
// change takes effect at its own sample. Shared by the engine's rows and those
// through the processor and the built VST3.

#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test::block_lengths
{
// Host-normalised values by parameter id, as a host hands them over.
using Settings = std::vector<std::pair<std::string, float>>;

constexpr double runSeconds = 2.0;
// Input and key fall silent here, so that every tail dies away.
constexpr double silenceFrom = 1.6;
constexpr double silenceTo = 1.9;

inline size_t samplesOf(double seconds, double sampleRate)
{
    return static_cast<size_t>(std::lround(seconds * sampleRate));
}

// The parameter changes of the run, at samples no block grid meets by chance.
struct Step
{
    size_t at;
    Settings settings;
};

inline std::vector<Step> stepsAt(double sampleRate)
{
    // The x4 oversampling choice, and one step of the Detune switch each way.
    constexpr float x4 = 2.0f / 3.0f;
    const std::vector<std::pair<double, Settings>> steps{
        // The global mix moves the gains and every module with it.
        {0.17, {{"mix", 0.9f}}},
        {0.29, {{"output", 0.8f}}},
        // Amount ramps run sample by sample, then hand over to the settled processing.
        {0.41, {{"wow", 0.4f}, {"saturation", 0.6f}}},
        {0.53, {{"color", 0.3f}}},
        {0.65, {{"input", 0.55f}}},
        // The Magnet's settings follow its glide.
        {0.77, {{"phase", 0.3f}, {"resonator", 0.4f}, {"magnet", 0.5f}}},
        {0.89, {{"speed", 0.7f}}},
        // The oversampled stage starts again and fades in.
        {1.01, {{"oversampling", x4}}},
        // Modules fade out and come to rest, the tape stops ...
        {1.07,
         {{"doubler", 0.0f},
          {"hiss", 0.0f},
          {"wow", 0.0f},
          {"ResonatorBypass", 0.0f},
          {"MagnetBypass", 0.0f},
          {"detune", 1.0f},
          {"sidechainDetune", 0.0f}}},
        // ... and start again from rest while the tape rewinds.
        {1.40,
         {{"doubler", 1.0f},
          {"hiss", 0.7f},
          {"wow", 0.5f},
          {"ResonatorBypass", 1.0f},
          {"MagnetBypass", 1.0f},
          {"detune", 0.0f},
          {"sidechainDetune", 1.0f}}},
        {1.52, {{"mix", 0.2f}, {"output", 0.4f}}},
    };

    std::vector<Step> atSamples;
    for (const auto& [seconds, settings] : steps)
        atSamples.push_back({samplesOf(seconds, sampleRate) + 7, settings});
    return atSamples;
}

// The run's input: on each channel a sine and noise, silent from silenceFrom
// to silenceTo; on the side-chain the gated square key, silent alike.
class Input
{
public:
    explicit Input(double sampleRate)
        : rate(sampleRate)
        , length(samplesOf(runSeconds, sampleRate))
        , silenceStart(samplesOf(silenceFrom, sampleRate))
        , silenceEnd(samplesOf(silenceTo, sampleRate))
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto& samples = main[static_cast<size_t>(channel)];
            samples = makeSine(997.0 + 200.0 * channel, rate, static_cast<int>(length), 0.25);
            const auto noise = makeNoise(static_cast<int>(length), static_cast<std::uint32_t>(channel + 1), 0.1);
            for (size_t i = 0; i < length; ++i)
                samples[i] = isSilent(i) ? 0.0 : samples[i] + noise[i];
        }
    }

    size_t size() const { return length; }
    double at(int channel, size_t index) const { return main[static_cast<size_t>(channel)][index]; }
    float keyAt(size_t index) const
    {
        return isSilent(index) ? 0.0f : gatedSquareKey(static_cast<double>(index) / rate);
    }

private:
    bool isSilent(size_t index) const { return index >= silenceStart && index < silenceEnd; }

    double rate;
    size_t length, silenceStart, silenceEnd;
    std::array<std::vector<double>, 2> main;
};

// How a host cuts the run: blocks of one length, or (0) of random lengths up
// to `longest`; every block also ends where a parameter changes, as a host that
// automates at a sample ends its block there.
class Blocks
{
public:
    Blocks(int blockLength, int longestBlock, const std::vector<Step>& runSteps)
        : fixed(blockLength)
        , longest(longestBlock)
        , steps(runSteps)
    {
    }

    // The next block's length from `position` on, at most `remaining`.
    size_t next(size_t position, size_t remaining)
    {
        auto length = fixed > 0 ? static_cast<size_t>(fixed)
                                : static_cast<size_t>(std::uniform_int_distribution<int>(1, longest)(random));
        length = std::min(length, remaining);
        for (const auto& step : steps)
            if (step.at > position)
                return std::min(length, step.at - position);
        return length;
    }

private:
    int fixed, longest;
    const std::vector<Step>& steps;
    std::mt19937 random{5};
};

// Both channels of a rendered run.
struct Output
{
    std::array<std::vector<double>, 2> channels;

    void add(double left, double right)
    {
        channels[0].push_back(left);
        channels[1].push_back(right);
    }
};

// Where two renderings of the run part.
struct Difference
{
    size_t firstSample = 0;
    size_t samples = 0;
    double largest = 0.0;
    bool sameLength = true;

    bool none() const { return sameLength && samples == 0; }
};

inline Difference differenceOf(const Output& a, const Output& b)
{
    Difference difference;
    difference.sameLength = a.channels[0].size() == b.channels[0].size();
    const auto length = std::min(a.channels[0].size(), b.channels[0].size());
    for (size_t i = 0; i < length; ++i)
    {
        const auto d =
            std::max(std::abs(a.channels[0][i] - b.channels[0][i]), std::abs(a.channels[1][i] - b.channels[1][i]));
        // Bit for bit: a NaN on either side differs too.
        if (a.channels[0][i] != b.channels[0][i] || a.channels[1][i] != b.channels[1][i])
        {
            if (difference.samples++ == 0)
                difference.firstSample = i;
            difference.largest = std::max(difference.largest, d);
        }
    }
    return difference;
}

inline std::ostream& operator<<(std::ostream& out, const Difference& difference)
{
    if (!difference.sameLength)
        return out << "runs of different lengths";
    if (difference.none())
        return out << "no difference";
    return out << difference.samples << " samples differ from sample " << difference.firstSample << ", by up to "
               << difference.largest;
}

// Hiss and Squeal off: their noise differs between instances of the plug-in
// (the engine's rows seed it and keep them).
inline Settings defaultsButTheNoise()
{
    return {{"HissBypass", 0.0f}, {"SquealBypass", 0.0f}};
}

// Every module on at full amount but Hiss and Squeal.
inline Settings everyModuleOnButTheNoise()
{
    Settings settings;
    for (const auto& setting : everyModuleAtFullAmount())
        settings.emplace_back(setting.id, setting.normalised);
    const auto noiseOff = defaultsButTheNoise();
    settings.insert(settings.end(), noiseOff.begin(), noiseOff.end());
    return settings;
}

// `settings` behind a fully pulled +12 dB peak: the second bank then follows
// the tape's moves sample by sample, and must decide alike however the host
// cuts its blocks.
inline Settings behindAPulledPeak(Settings settings)
{
    settings.insert(settings.end(), {{"filterType2", 0.5f}, {"filterGain2", 0.75f}, {"pull", 1.0f}});
    return settings;
}

// The settings the runs through the processor and the built VST3 are rendered
// under, by name.
struct HostCase
{
    const char* name;
    Settings settings;
};

inline void PrintTo(const HostCase& hostCase, std::ostream* out)
{
    *out << hostCase.name;
}

inline const HostCase hostCases[] = {
    {"defaults but the noise", defaultsButTheNoise()},
    {"every module on but the noise", everyModuleOnButTheNoise()},
    {"a pulled peak but the noise", behindAPulledPeak(defaultsButTheNoise())},
    {"every module on behind a pulled peak but the noise", behindAPulledPeak(everyModuleOnButTheNoise())},
};

// The run under `hostCase` at `sampleRate`, as `render(hostCase, input, blockLength)` plays it
// through a whole plug-in, comes out in blocks of 512, 4096 and 12,288 samples (longer than the
// plug-in prepares for: it runs them in pieces) as in blocks of 64, bit for bit.
template<typename Render>
void expectEveryBlockLengthAsSixtyFour(const HostCase& hostCase, double sampleRate, Render&& render)
{
    const Input input(sampleRate);
    const auto reference = render(hostCase, input, 64);
    for (const auto blockLength : {512, 4096, 12288})
    {
        const auto difference = differenceOf(reference, render(hostCase, input, blockLength));
        EXPECT_TRUE(difference.none()) << hostCase.name << ", blocks of " << blockLength
                                       << " against 64: " << difference;
    }
}

// Wow, Shake, the Doubler, the tape and the rest on (Hiss and Squeal off: their noise differs between instances of the
// plug-in).
inline Settings delayingModulesOn()
{
    Settings settings{{"HissBypass", 0.0f}, {"SquealBypass", 0.0f}, {"doubler", 1.0f}, {"detune", 1.0f}};
    for (const std::string module : {"Wow", "Shake", "Harm", "Magnet", "Resonator", "Phase"})
        settings.emplace_back(module + "Bypass", 1.0f);
    for (const std::string amount : {"wow", "shake", "harm", "magnet", "resonator", "phase", "saturation"})
        settings.emplace_back(amount, 0.6f);
    return settings;
}

// What the host automates: the main controls and the first four nodes.
inline std::vector<std::string> hostAutomatedIds()
{
    std::vector<std::string> ids{"input", "mix", "output", "color", "saturation", "pull", "speed"};
    for (int node = 0; node < 4; ++node)
        for (const std::string parameter : {"filterType", "filterFreq", "filterGain", "filterQual", "pull"})
            ids.push_back(parameter + std::to_string(node));
    return ids;
}

// A value the host may send: a node's type one of the five, the input within +-24 dB, anything
// else anywhere in its range.
inline float randomHostValueOf(const std::string& id, std::mt19937& random)
{
    if (id.rfind("filterType", 0) == 0)
        return static_cast<float>(std::uniform_int_distribution<int>(0, 4)(random)) / 4.0f;
    if (id == "input")
        return std::uniform_real_distribution<float>(0.25f, 0.75f)(random);
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// Plays `input` through `engine` (an EngineWithSettings) in the blocks `blocks` gives, each step's
// settings applied at its sample.
template<typename Engine>
Output playSteps(Engine& engine, const Input& input, const std::vector<Step>& steps, Blocks& blocks)
{
    Output output;
    size_t nextStep = 0;
    for (size_t position = 0; position < input.size();)
    {
        while (nextStep < steps.size() && steps[nextStep].at == position)
            engine.apply(steps[nextStep++].settings);

        const auto length = blocks.next(position, input.size() - position);
        engine.processBlock(
            length, [&](int channel, size_t i) { return input.at(channel, position + i); },
            [&](size_t i) { return input.keyAt(position + i); },
            [&](double left, double right) { output.add(left, right); });
        position += length;
    }
    return output;
}

} // namespace test::block_lengths
