#include "dsp/Vornalt.h"
#include "parameters/NodeGraphDescriptor.h"
#include "support/ParameterJumps.h"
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

// The engine's rows of the parameter jumps (support/ParameterJumps.h), and a
// seeded sweep of musical settings.
namespace
{
using namespace test::jumps;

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
                    work.setSample(channel, static_cast<int>(i), noise.next(channel));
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
    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::Vornalt engine{processor.state};
    juce::AudioBuffer<double> work;
    Noise noise;
};

const JumpCase jumpCases[] = {
    peakToHighShelf,
    gainSwapAtFullPull,
    bandStopToBandPass,
    lowPassHandedToAnotherNode,
    lowPassClosing,
    bypassBehindTheDoubler,
    boostLoweredOnAStoppingTape,
    inputDownOutputUpBehindTheDoubler,
    saturationLowered,
    saturationLoweredUnderARisingInput,
    colorHalfToFull,
    colorFullToHalf,
    mixRaisedUnderFullColor,
    shelfBypassedAsALowPassTurnsShelf,
};

class ParameterJumpTest : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(ParameterJumpTest, PeakAfterTheJumpStaysNearTheLouderSetting)
{
    const auto& c = GetParam();
    const auto peaks = measureCase<EngineRun>(c, c.from, c.to);
    EXPECT_LE(peaks.overLouderDb(), allowedOverLouderDb) << c.name << ": " << peaks;
}

INSTANTIATE_TEST_SUITE_P(Reproductions, ParameterJumpTest, ::testing::ValuesIn(jumpCases),
                         [](const auto& testInfo) { return testNameOf(testInfo.param.name); });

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
// color anywhere in its range, the equaliser within +-12 dB, its nodes within
// an octave of their default frequencies and now and then of another type
// than a peak. A module's "Bypass" switch is its on switch: 1 runs it.
Settings musicalSettings(std::mt19937& random)
{
    std::uniform_real_distribution<float> amount(0.2f, 0.6f), unit(0.0f, 1.0f), octaves(-1.0f, 1.0f),
        decibels(-12.0f, 12.0f), quality(0.5f, 1.5f);
    Settings settings;
    for (const std::string module : {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"})
    {
        settings.emplace_back(module, amount(random));
        settings.emplace_back(static_cast<char>(std::toupper(module[0])) + module.substr(1) + "Bypass", 1.0f);
    }
    settings.emplace_back("saturation", amount(random));
    settings.emplace_back("color", unit(random));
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

// The settings as host-normalised values, "id=value;...", to reproduce a pair.
std::string describe(const Settings& settings)
{
    std::string text;
    for (const auto& [id, normalised] : settings)
        text += id + "=" + std::to_string(normalised) + ";";
    return text;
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
        const auto peaks = measureJump<EngineRun>(from, to);
        EXPECT_LE(peaks.overLouderDb(), allowedOverLouderDb)
            << "seed " << GetParam() << ", pair " << pair << ": " << peaks << "\nA: " << describe(from)
            << "\nB: " << describe(to);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ParameterJumpSweep, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
