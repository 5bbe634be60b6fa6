#include "support/EngineWithSettings.h"
#include "support/TapeStateJumps.h"

#include <gtest/gtest.h>

#include <iostream>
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

// Producers changing every setting as the tape is released
// (producerChangeAtTheRelease): only the rise is held to a limit here, since
// how long a dip may last depends on the tape's lag, which the seed draws.
namespace
{
class ProducerChangeAtTheRelease : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(ProducerChangeAtTheRelease, NeverRisesOverTheLouderSetting)
{
    const auto c = producerChangeAtTheRelease(GetParam());
    const auto result = measureTapeJump<EngineRun>(c, NoiseColour::white);
    std::cout << "[ figures  ] " << c.name << ": " << result << "\n";
    EXPECT_LE(result.overDb, allowedOverLouderDb)
        << c.name << ": " << result << "\ntape: " << test::musical::describe(c.state)
        << "\nA: " << test::musical::describe(c.from) << "\nB: " << test::musical::describe(c.to);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProducerChangeAtTheRelease,
                         ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u,
                                           18u, 19u, 20u, 21u, 22u, 23u, 24u));
// Rose 3.4 to 3.6 dB over both settings (68 and 722, 50 ms pooled) while the
// tape rewound after the release, before the second bank followed the first
// through it; the others lie near those, the tape rewinding on both sides.
INSTANTIATE_TEST_SUITE_P(Rewinding, ProducerChangeAtTheRelease,
                         ::testing::Values(9u, 68u, 231u, 722u, 932u, 1509u, 1695u));

// The producers' settings held around a release that the tape catches up after
// faster than real time, with a shelf or peak partly pulled, against the
// settings played steadily: measured against the held runs, what the tape's
// moves themselves do to the level cancels out. Through the plug-in these
// rose over 3 dB (530 to +4.09 dBFS) while the fast read folded back over the
// band what the second bank then met with an inverse for other frequencies.
class ProducerReleaseAgainstTheSteadyLevel : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(ProducerReleaseAgainstTheSteadyLevel, NeverRisesOverTheLouderSteadyLevel)
{
    const auto c = producerChangeAtTheRelease(GetParam());
    const auto overDb = measureOverSteadyLevel<EngineRun>(c, NoiseColour::white);
    std::cout << "[ figures  ] " << c.name << ": " << overDb << " dB over the louder steady level\n";
    EXPECT_LE(overDb, allowedOverLouderDb)
        << c.name << "\ntape: " << test::musical::describe(c.state) << "\nA: " << test::musical::describe(c.from)
        << "\nB: " << test::musical::describe(c.to);
}

INSTANTIATE_TEST_SUITE_P(CatchingUpFast, ProducerReleaseAgainstTheSteadyLevel,
                         ::testing::Values(400u, 530u, 687u, 1702u, 1818u));
} // namespace
