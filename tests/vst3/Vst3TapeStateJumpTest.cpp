// The changes made while the tape is in one of its states
// (support/TapeStateJumps.h) through the built VST3, as a host hands them
// over: each setting a parameter change at the start of a block, in
// single-precision buffers.

#include "Vst3RawHost.h"
#include "support/ProcessorDriver.h"
#include "support/TapeStateJumps.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using host::Vst3RawHost;
using namespace test::tape_jumps;

class PluginRun
{
public:
    PluginRun(const Settings& settings, const TapeNoise& noiseToPlay)
        : noise(noiseToPlay)
    {
        if (!plugin.isLoaded() || !plugin.prepare(sampleRate, blockSize, false))
            throw std::runtime_error(std::string("cannot load and prepare ") + VORNALT_VST3_BUNDLE);
        apply(settings);
    }

    void apply(const Settings& settings)
    {
        for (const auto& [id, normalised] : settings)
            pending.push_back({Vst3RawHost::parameterIdOf(id.c_str()), 0, normalised});
    }

    void playUntil(double seconds)
    {
        const auto end = static_cast<size_t>(seconds * sampleRate);
        while (played < end)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    input.setSample(channel, i, static_cast<float>(noise.at(channel, played + static_cast<size_t>(i))));
            if (plugin.process(blockSize, input.getArrayOfWritePointers(), nullptr, output.getArrayOfWritePointers(),
                               pending) != Steinberg::kResultTrue)
                throw std::runtime_error("a block was refused");
            pending.clear();
            if (const auto fault = test::findOutputFault(output, 2, blockSize, std::numeric_limits<float>::infinity());
                !fault.empty())
                throw std::runtime_error(fault);
            for (int i = 0; i < blockSize; ++i)
                levels.add(output.getSample(0, i), output.getSample(1, i));
            played += static_cast<size_t>(blockSize);
        }
    }

    WindowLevels levels;

private:
    const TapeNoise& noise;
    Vst3RawHost plugin{VORNALT_VST3_BUNDLE};
    juce::AudioBuffer<float> input{2, blockSize}, output{2, blockSize};
    std::vector<Vst3RawHost::ParameterChange> pending;
    size_t played = 0;
};

class Vst3TapeStateJumps : public ::testing::TestWithParam<std::tuple<TapeStateCase, NoiseColour>>
{
};
} // namespace

TEST_P(Vst3TapeStateJumps, NeverRisesOverTheLouderSettingAndIsHeardWithTheAudio)
{
    const auto& [c, colour] = GetParam();
    expectTapeJumpWithinLimits<PluginRun>(c, colour);
}

INSTANTIATE_TEST_SUITE_P(TapeStates, Vst3TapeStateJumps,
                         ::testing::Combine(::testing::ValuesIn(tapeStateCases),
                                            ::testing::Values(NoiseColour::white, NoiseColour::pink)),
                         [](const auto& testInfo) { return testNameOf(testInfo.param); });

// Producers changing every setting as the tape is released
// (producerChangeAtTheRelease), as the engine's rows: only the rise is held
// to a limit.
namespace
{
class Vst3ProducerChangeAtTheRelease : public ::testing::TestWithParam<unsigned>
{
};
} // namespace

TEST_P(Vst3ProducerChangeAtTheRelease, NeverRisesOverTheLouderSetting)
{
    const auto c = producerChangeAtTheRelease(GetParam());
    const auto result = measureTapeJump<PluginRun>(c, NoiseColour::white);
    std::cout << "[ figures  ] " << c.name << ": " << result << "\n";
    EXPECT_LE(result.overDb, allowedOverLouderDb) << c.name << ": " << result;
}

// The tape rewinding on both sides of the release.
INSTANTIATE_TEST_SUITE_P(Rewinding, Vst3ProducerChangeAtTheRelease,
                         ::testing::Values(68u, 231u, 722u, 932u, 1509u, 1695u));
