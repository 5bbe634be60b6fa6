#include "support/EngineWithSettings.h"
#include "support/TapeStateJumps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

// The engine's rows of the changes made while the tape is in one of its states
// (support/TapeStateJumps.h), in white and in pink noise.
namespace
{
using namespace test::tape_jumps;

class EngineRun
{
public:
    EngineRun(const Settings& settings, const TapeNoise& noiseToPlay)
        : engine(settings, sampleRate, blockSize)
        , noise(noiseToPlay)
    {
    }

    void apply(const Settings& settings) { engine.apply(settings); }

    void playUntil(double seconds)
    {
        const auto end = static_cast<size_t>(seconds * sampleRate);
        for (; played < end; played += static_cast<size_t>(blockSize))
            engine.processBlock(
                static_cast<size_t>(blockSize), [this](int channel, size_t i) { return noise.at(channel, played + i); },
                [this](double left, double right) { levels.add(left, right); });
    }

    WindowLevels levels;

private:
    test::EngineWithSettings engine;
    const TapeNoise& noise;
    size_t played = 0;
};

class TapeStateJumpTest : public ::testing::TestWithParam<std::tuple<TapeStateCase, NoiseColour>>
{
};

TEST_P(TapeStateJumpTest, NeverRisesOverTheLouderSettingAndIsHeardWithTheAudio)
{
    const auto& [c, colour] = GetParam();
    expectTapeJumpWithinLimits<EngineRun>(c, colour);
}

INSTANTIATE_TEST_SUITE_P(TapeStates, TapeStateJumpTest,
                         ::testing::Combine(::testing::ValuesIn(tapeStateCases),
                                            ::testing::Values(NoiseColour::white, NoiseColour::pink)),
                         [](const auto& testInfo) { return testNameOf(testInfo.param); });
} // namespace
