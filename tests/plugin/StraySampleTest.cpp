// One stray sample from a broken host or upstream plug-in (NaN, an infinity,
// an absurd 1e30) on the main input or the side-chain, with each module on
// alone and with every module on. The processor must come out of it by
// itself, without a reset or a new preparation: its output finite within a few
// milliseconds, back to the level of a twin that never got the sample within
// a second, and the spectrum following the output again.

#include "plugin/InputGuard.h"
#include "plugin/PluginProcessor.h"
#include "support/Signals.h"
#include "support/StraySamples.h"

#include <gtest/gtest.h>

namespace
{
using test::InputBus;

struct HostSetup
{
    double sampleRate;
    int blockSize;
    int mainChannels, sideChannels;

    std::string describe() const
    {
        return std::to_string(static_cast<int>(sampleRate)) + " Hz, block " + std::to_string(blockSize) + ", main " +
               std::to_string(mainChannels) + " side " + std::to_string(sideChannels);
    }
};

// How far the spectrum may stray from the twin's once settled: a clamped stray
// is a loud click, whose trace takes a second to leave the spectrum's average
// and which the tape may play again. A spectrum that stopped following the
// output misses the sine's new frequency by tens of dB.
constexpr double spectrumToleranceDb = 6.0;

void prepare(Template01AudioProcessor& processor, const test::ModuleSwitching& module, const HostSetup& setup)
{
    ASSERT_TRUE(test::setMainAndSidechain(processor, setup.mainChannels, setup.sideChannels));
    test::applySettings(processor, module.settings);
    processor.prepareToPlay(setup.sampleRate, setup.blockSize);
}

// One row: a fresh processor and its twin, a stray sample after a third of a
// second, the checks after the recovery.
void checkRow(const test::ModuleSwitching& module, const test::StraySample& stray, InputBus bus, const HostSetup& setup)
{
    const auto row = module.name + ", " + stray.name + " on the " + test::describe(bus) + ", " + setup.describe();
    Template01AudioProcessor processor, twin;
    prepare(processor, module, setup);
    prepare(twin, module, setup);

    test::TwinRun run(processor, twin, setup.sampleRate, setup.blockSize);
    run.run(0.3);
    const auto recovery = run.strayAndRecover(stray, bus);

    EXPECT_EQ(recovery.brokenRule(stray), "") << row;

    // The spectrum shows the sine's present frequency as the twin's does.
    const auto bin = run.signalBin();
    const auto level = processor.dataSource.getMagnitudeInDecibel(bin, 0);
    EXPECT_NEAR(level, twin.dataSource.getMagnitudeInDecibel(bin, 0), spectrumToleranceDb)
        << row << ": spectrum at bin " << bin;
    for (int other = 0; other < test::TwinRun::spectrumSize; ++other)
        ASSERT_TRUE(std::isfinite(processor.dataSource.getMagnitudeInDecibel(other, 0))) << row << ": bin " << other;
}

class StraySampleWith : public ::testing::TestWithParam<test::ModuleSwitching>
{
};
} // namespace

TEST_P(StraySampleWith, NeverReachesTheStateOfAnyModule)
{
    const HostSetup setup{48000.0, 512, 2, 2};
    for (const auto bus : {InputBus::main, InputBus::sidechain})
        for (const auto& stray : test::everyStraySample())
            checkRow(GetParam(), stray, bus, setup);
}

INSTANTIATE_TEST_SUITE_P(EachModuleAloneAndEveryModuleOn, StraySampleWith,
                         ::testing::ValuesIn(test::eachModuleAloneAndEveryModuleOn()),
                         [](const auto& testInfo)
                         {
                             auto name = testInfo.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Every module on, at other rates, block sizes and layouts.
TEST(StraySample, NeverReachesTheStateAtOtherRatesBlockSizesAndLayouts)
{
    const auto& everyModule = test::eachModuleAloneAndEveryModuleOn().back();
    for (const auto& setup : {HostSetup{44100.0, 64, 1, 1}, HostSetup{96000.0, 480, 2, 2}})
        for (const auto bus : {InputBus::main, InputBus::sidechain})
            for (const auto& stray : test::everyStraySample())
                checkRow(everyModule, stray, bus, setup);
}

// The host's bypass hands the input on, delayed by the latency, and so do the
// blocks a host sends before any preparation (undelayed): a stray sample comes
// out of either as silence, or at the ceiling when it is a huge number.
TEST(StraySample, NeverPassesThroughTheBypassNorBeforePreparation)
{
    constexpr int blockSize = 64, strayAt = 10;
    for (const auto& stray : test::everyStraySample())
    {
        const auto expected = std::isfinite(stray.value) ? quorin::InputGuard::ceiling : 0.0f;
        const auto sine = test::makeSine<float>(1000.0, 48000.0, blockSize, 0.5);
        const auto input = [&](int block)
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom(channel, 0, sine.data(), blockSize);
            if (block == 0)
                buffer.setSample(0, strayAt, stray.value);
            return buffer;
        };
        juce::MidiBuffer midi;

        Template01AudioProcessor unprepared;
        ASSERT_TRUE(test::setMainAndSidechain(unprepared, 2, 0));
        auto passed = input(0);
        unprepared.processBlock(passed, midi);
        for (int i = 0; i < blockSize; ++i)
            EXPECT_EQ(passed.getSample(0, i), i == strayAt ? expected : sine[(size_t)i]) << stray.name << " at " << i;

        Template01AudioProcessor bypassed;
        ASSERT_TRUE(test::setMainAndSidechain(bypassed, 2, 0));
        bypassed.prepareToPlay(48000.0, blockSize);
        const auto latency = bypassed.getLatencySamples();
        std::vector<float> output;
        for (int block = 0; block < 4; ++block)
        {
            auto buffer = input(block);
            bypassed.processBlockBypassed(buffer, midi);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        for (size_t i = (size_t)latency; i < output.size(); ++i)
            ASSERT_EQ(output[i], i == (size_t)(strayAt + latency) ? expected : sine[(i - (size_t)latency) % blockSize])
                << stray.name << " at " << i;
    }
}
