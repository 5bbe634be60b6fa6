#include "dsp/Vornalt.h"
#include "support/PluginParameterLayout.h"
#include "support/TapeStateJumps.h"
#include "support/TestProcessor.h"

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
        : noise(noiseToPlay)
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

    void playUntil(double seconds)
    {
        const auto end = static_cast<size_t>(seconds * sampleRate);
        while (played < end)
        {
            const auto length = static_cast<size_t>(blockSize);
            for (int channel = 0; channel < 2; ++channel)
                for (size_t i = 0; i < length; ++i)
                    work.setSample(channel, static_cast<int>(i), noise.at(channel, played + i));
            auto block = juce::dsp::AudioBlock<double>(work);
            const juce::dsp::AudioBlock<const float> noSidechain(static_cast<const float* const*>(nullptr), 0, length);
            engine.process(block, noSidechain);
            for (size_t i = 0; i < length; ++i)
                levels.add(work.getSample(0, static_cast<int>(i)), work.getSample(1, static_cast<int>(i)));
            played += length;
        }
    }

    WindowLevels levels;

private:
    const TapeNoise& noise;
    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::Vornalt engine{processor.state};
    juce::AudioBuffer<double> work;
    size_t played = 0;
};

class TapeStateJumpTest : public ::testing::TestWithParam<std::tuple<TapeStateCase, NoiseColour>>
{
};

TEST_P(TapeStateJumpTest, NeverRisesOverTheLouderSettingAndIsHeardWithTheAudio)
{
    const auto& [c, colour] = GetParam();
    const auto result = measureTapeJump<EngineRun>(c, colour);

    std::ostringstream measured;
    measured << result;
    RecordProperty("measured", measured.str());

    EXPECT_LE(result.overDb, allowedOverLouderDb) << result;
    EXPECT_LE(result.lagSeconds, c.audioDelaySeconds + allowedLagSeconds) << result;
    EXPECT_LE(result.dipSeconds, c.audioDelaySeconds + allowedLagSeconds) << result;
}

INSTANTIATE_TEST_SUITE_P(TapeStates, TapeStateJumpTest,
                         ::testing::Combine(::testing::ValuesIn(tapeStateCases),
                                            ::testing::Values(NoiseColour::white, NoiseColour::pink)),
                         [](const auto& testInfo) { return testNameOf(testInfo.param); });
} // namespace
