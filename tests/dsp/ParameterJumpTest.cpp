#include "dsp/Vornalt.h"
#include "parameters/NodeGraphDescriptor.h"
#include "support/PluginParameterLayout.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// A preset load or an automation jump moves every parameter in one block. While
// the engine changes over, the output must stay near the louder of the two
// settings: white noise at -12 dBFS through settings A, then B; the peak after
// the jump is compared with the peaks of A and B at rest.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double noisePeak = 0.25118864315095796; // -12 dBFS

// Host-normalised values by parameter id, as a preset or a host hands them over.
using Settings = std::vector<std::pair<std::string, float>>;

double decibels(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-12));
}

// One engine on its own parameter state, every parameter at its default but
// those of the settings given.
class EngineRun
{
public:
    explicit EngineRun(const Settings& settings)
    {
        apply(settings);
        engine.initialize({sampleRate, static_cast<juce::uint32>(blockSize), 2});
        work.setSize(2, blockSize);
    }

    void apply(const Settings& settings)
    {
        for (const auto& [id, normalised] : settings)
        {
            auto* parameter = processor.state.getParameter(id);
            if (parameter == nullptr)
                throw std::invalid_argument("no parameter " + id);
            parameter->setValueNotifyingHost(normalised);
        }
    }

    // Runs `seconds` of the noise and returns the peak of both channels.
    double run(double seconds)
    {
        const auto total = static_cast<size_t>(seconds * sampleRate);
        double peak = 0.0;
        for (size_t done = 0; done < total; done += static_cast<size_t>(blockSize))
        {
            const auto length = std::min(static_cast<size_t>(blockSize), total - done);
            for (int channel = 0; channel < 2; ++channel)
                for (size_t i = 0; i < length; ++i)
                    work.setSample(channel, static_cast<int>(i), next(channel));
            auto block = juce::dsp::AudioBlock<double>(work).getSubBlock(0, length);
            const juce::dsp::AudioBlock<const float> noSidechain(static_cast<const float* const*>(nullptr), 0, length);
            engine.process(block, noSidechain);
            for (int channel = 0; channel < 2; ++channel)
                for (size_t i = 0; i < length; ++i)
                    peak = std::max(peak, std::abs(work.getSample(channel, static_cast<int>(i))));
        }
        return peak;
    }

private:
    double next(int channel) { return distribution(channel == 0 ? left : right); }

    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::Vornalt engine{processor.state};
    juce::AudioBuffer<double> work;
    std::mt19937 left{1}, right{2};
    std::uniform_real_distribution<double> distribution{-noisePeak, noisePeak};
};

struct JumpPeaks
{
    double fromDb, toDb, jumpDb;

    double overLouderDb() const { return jumpDb - std::max(fromDb, toDb); }
};

constexpr double settleSeconds = 0.5;
// Long enough for every change to have run its course, the waits for the
// delays between the equaliser banks included. The steady peaks are taken over
// as long a time: the modulated modules' peaks wander from one window to the next.
constexpr double windowSeconds = 0.6;

// The steady peaks from fresh engines, and the peak after the jump A -> B.
JumpPeaks measureJump(const Settings& from, const Settings& to)
{
    const auto steady = [](const Settings& settings)
    {
        EngineRun run(settings);
        run.run(settleSeconds);
        return decibels(run.run(windowSeconds));
    };

    EngineRun jump(from);
    jump.run(settleSeconds);
    jump.apply(to);
    return {steady(from), steady(to), decibels(jump.run(windowSeconds))};
}

struct JumpCase
{
    const char* name;
    Settings from, to;
};

const JumpCase jumpCases[] = {
    // A node changing type while its gain falls from +24 dB.
    {"peak to high shelf", {{"filterGain1", 1.0f}}, {{"filterType1", 0.75f}, {"filterGain1", 0.0f}}},
    // A node's gain swapped at full pull: both banks glide, and their product must stay flat.
    {"gain swap at full pull", {{"filterGain4", 0.75f}, {"pull", 1.0f}}, {{"filterGain4", 0.25f}, {"pull", 1.0f}}},
    // A band stop of a low-pass and a high-pass turned into a band pass: both
    // let little through, and neither node may pass its dry input meanwhile.
    {"band stop to band pass",
     {{"filterType2", 0.0f}, {"filterType3", 1.0f}},
     {{"filterType2", 1.0f}, {"filterType3", 0.0f}}},
    // A bypass at full pull with the Doubler's delays between the banks.
    {"bypass behind the doubler",
     {{"filterGain4", 1.0f}, {"pull", 1.0f}, {"doubler", 1.0f}},
     {{"filterGain4", 1.0f}, {"pull", 1.0f}, {"doubler", 1.0f}, {"^filterBypass4", 1.0f}}},
    // The input falls and the output rises with the Doubler's delays between
    // them: the output must wait for the loud audio still on its way.
    {"input down, output up behind the doubler",
     {{"input", 0.75f}, {"output", 0.4f}, {"doubler", 1.0f}},
     {{"input", 0.25f}, {"output", 0.8f}, {"doubler", 1.0f}}},
    // The drive falls: the saturation's held gain must fall with its pre-gain
    // while the output compensation rises.
    {"saturation lowered", {{"saturation", 0.868f}}, {{"saturation", 0.12f}}},
    // ... and the input rises meanwhile.
    {"saturation lowered under a rising input",
     {{"saturation", 0.868f}, {"input", 0.3f}},
     {{"saturation", 0.12f}, {"input", 0.7f}}},
};

class ParameterJumpTest : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(ParameterJumpTest, PeakAfterTheJumpStaysNearTheLouderSetting)
{
    const auto& c = GetParam();
    const auto peaks = measureJump(c.from, c.to);
    EXPECT_LE(peaks.overLouderDb(), 3.0) << c.name << ": A " << peaks.fromDb << " dBFS, B " << peaks.toDb
                                         << " dBFS, after the jump " << peaks.jumpDb << " dBFS";
}

INSTANTIATE_TEST_SUITE_P(Reproductions, ParameterJumpTest, ::testing::ValuesIn(jumpCases),
                         [](const ::testing::TestParamInfo<JumpCase>& info)
                         {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

// The host-normalised value of a parameter's plain value.
float normalisedOf(const std::string& id, float value)
{
    static const test::TestProcessor ranges{test::makePluginParameterLayout()};
    auto* parameter = ranges.state.getParameter(id);
    if (parameter == nullptr)
        throw std::invalid_argument("no parameter " + id);
    return parameter->convertTo0to1(value);
}

// Settings a user would save: every module on at a moderate amount, the
// equaliser within +-12 dB, its nodes within an octave of their default
// frequencies and now and then of another type than a peak.
Settings musicalSettings(std::mt19937& random)
{
    std::uniform_real_distribution<float> amount(0.2f, 0.6f), unit(0.0f, 1.0f), octaves(-1.0f, 1.0f),
        decibels(-12.0f, 12.0f), quality(0.5f, 1.5f);
    Settings settings;
    for (const std::string module : {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"})
    {
        settings.emplace_back(module, amount(random));
        settings.emplace_back(static_cast<char>(std::toupper(module[0])) + module.substr(1) + "Bypass", 0.0f);
    }
    settings.emplace_back("saturation", amount(random));
    settings.emplace_back("color", amount(random));
    settings.emplace_back("pull", unit(random));
    settings.emplace_back("doubler", unit(random) < 0.5f ? 0.0f : 1.0f);
    settings.emplace_back("input", normalisedOf("input", decibels(random)));

    constexpr int peakIndex = 2, lastTypeIndex = 4;
    for (int node = 0; node < 6; ++node)
    {
        const auto index = std::to_string(node);
        const auto frequency = quorin::node_graph::sDefaultFreqValues[node] * std::exp2(octaves(random));
        settings.emplace_back("filterFreq" + index, normalisedOf("filterFreq" + index, frequency));
        settings.emplace_back("filterGain" + index, normalisedOf("filterGain" + index, decibels(random)));
        settings.emplace_back("filterQual" + index, normalisedOf("filterQual" + index, quality(random)));
        const auto type =
            unit(random) < 0.7f ? peakIndex : std::uniform_int_distribution<int>(0, lastTypeIndex)(random);
        settings.emplace_back("filterType" + index, static_cast<float>(type) / static_cast<float>(lastTypeIndex));
    }
    return settings;
}

// Seeded pairs of musical settings, in shards that can run side by side.
class ParameterJumpSweep : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(ParameterJumpSweep, MusicalSettingsChangeWithinTheLouderSetting)
{
    constexpr int pairsPerShard = 50;
    std::mt19937 random(GetParam());
    for (int pair = 0; pair < pairsPerShard; ++pair)
    {
        const auto from = musicalSettings(random);
        const auto to = musicalSettings(random);
        const auto peaks = measureJump(from, to);
        EXPECT_LE(peaks.overLouderDb(), 3.0)
            << "seed " << GetParam() << ", pair " << pair << ": A " << peaks.fromDb << " dBFS, B " << peaks.toDb
            << " dBFS, after the jump " << peaks.jumpDb << " dBFS";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ParameterJumpSweep, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
