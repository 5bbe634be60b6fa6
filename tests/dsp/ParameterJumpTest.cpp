#include "support/EngineWithSettings.h"
#include "support/MusicalSettings.h"
#include "support/ParameterJumps.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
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
using test::musical::describe;
using test::musical::musicalSettings;

// One engine on its own parameter state, every parameter at its default but
// those of the settings given.
class EngineRun
{
public:
    explicit EngineRun(const Settings& settings)
        : engine(settings, sampleRate, blockSize)
    {
    }

    void apply(const Settings& settings) { engine.apply(settings); }

    // Runs `seconds` of the noise and returns the peak of both channels.
    double run(double seconds)
    {
        const auto total = static_cast<size_t>(seconds * sampleRate);
        double peak = 0.0;
        for (size_t done = 0; done < total; done += static_cast<size_t>(blockSize))
            engine.processBlock(
                std::min(static_cast<size_t>(blockSize), total - done),
                [this](int channel, size_t) { return noise.next(channel); },
                [&peak](double left, double right) {
                    peak = std::max({peak, std::abs(left), std::abs(right)});
                });
        return peak;
    }

private:
    test::EngineWithSettings engine;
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
    boostOffWhileTheOutputRisesBehindWowAndShake,
    boostOffWhileTheOutputRisesBehindTheDoubler,
    pulledCutMovedDownBehindTheDoubler,
    pulledCutMovedDownBehindWowAndShake,
};

class ParameterJumpTest : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(ParameterJumpTest, PeakAfterTheJumpStaysNearTheLouderSetting)
{
    const auto& c = GetParam();
    const auto peaks = measureCase<EngineRun>(c, c.from, c.to);
    std::cout << "[ figures  ] " << c.name << ": " << peaks << ", " << peaks.overLouderDb() << " dB over the louder\n";
    EXPECT_LE(peaks.overLouderDb(), allowedOverLouderDb) << c.name << ": " << peaks;
}

INSTANTIATE_TEST_SUITE_P(Reproductions, ParameterJumpTest, ::testing::ValuesIn(jumpCases),
                         [](const auto& testInfo) { return testNameOf(testInfo.param.name); });

// A node's gain and pull changed together behind the oversampled Doubler, and
// musical pairs that burst there the same way. Built on first use: the
// musical pairs read parameters that must not be made while the program starts.
std::vector<JumpCase> burstingBehindTheOversampledDoubler()
{
    return {
        gainAndPullBehindTheDoublerAtX2,
        gainAndPullBehindTheDoublerAtX4,
        gainAndPullBehindTheDoublerAtX8,
        musicalPairBehindTheOversampledDoubler("musical pair 101 behind the oversampled doubler", 101),
        musicalPairBehindTheOversampledDoubler("musical pair 282 behind the oversampled doubler", 282),
    };
}

INSTANTIATE_TEST_SUITE_P(BehindTheOversampledDoubler, ParameterJumpTest,
                         ::testing::ValuesIn(burstingBehindTheOversampledDoubler()),
                         [](const auto& testInfo) { return testNameOf(testInfo.param.name); });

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

// Step automation between two such settings every 50 ms, with every module,
// the Doubler included, on: each jump meets changes still on their way
// between the banks.
TEST_P(ParameterJumpSweep, MusicalSettingsSteppedEveryFiftyMillisecondsWithinTheLouderSetting)
{
    constexpr int pairsPerShard = 8;
    std::mt19937 random(GetParam() + 1000u);
    const auto everyModuleOn = [&random]
    {
        auto settings = musicalSettings(random);
        settings.emplace_back("doubler", 1.0f);
        return settings;
    };
    for (int pair = 0; pair < pairsPerShard; ++pair)
    {
        const auto a = everyModuleOn();
        const auto b = everyModuleOn();
        const auto peaks = measureStepAutomation<EngineRun>(a, b);
        EXPECT_LE(peaks.overLouderDb(), allowedOverLouderDb)
            << "seed " << GetParam() << ", pair " << pair << ": " << peaks << "\nA: " << describe(a)
            << "\nB: " << describe(b);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ParameterJumpSweep, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
