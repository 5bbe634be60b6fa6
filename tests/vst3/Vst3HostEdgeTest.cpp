// The built VST3 given what a host with a bug, a misconfigured driver or a
// test host announces: sample rates no session runs at, absurd maximum block
// sizes and block lengths. Every call must return, a rate the plug-in does not
// support must be refused, and a host that goes on regardless must get finite,
// bounded output (this test also runs under AddressSanitizer and
// UndefinedBehaviorSanitizer).

#include "Vst3RawHost.h"
#include "plugin/HostLimits.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using host::Vst3RawHost;
using Changes = std::vector<Vst3RawHost::ParameterChange>;

constexpr int preparedSize = 512;

Changes changesOf(const std::vector<test::ParameterSetting>& settings)
{
    Changes changes;
    for (const auto& setting : settings)
        changes.push_back({Vst3RawHost::parameterIdOf(setting.id), 0, setting.normalised});
    return changes;
}

struct RateCase
{
    const char* name;
    double rate;
    bool supported;
};

struct SettingsCase
{
    const char* name;
    std::vector<test::ParameterSetting> settings;
};

const RateCase rateCases[]{
    {"0", 0.0, false},
    {"1", 1.0, false},
    {"5", 5.0, false},
    {"100", 100.0, false},
    {"1000", 1000.0, false},
    {"8000", 8000.0, true},
    {"768000", 768000.0, true},
    {"2e6", 2.0e6, false},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
    {"inf", std::numeric_limits<double>::infinity(), false},
    {"minus_48000", -48000.0, false},
    {"1e12", 1.0e12, false},
};

const SettingsCase settingsCases[]{
    {"defaults", {}},
    {"every_module_on", test::everyModuleAtFullAmount()},
    // The Detune runs only while its switch is held.
    {"detune_held", {{"detune", 1.0f}}},
};

// Sends the stress signal in blocks of the prepared size, the settings with the
// first block, and gives what is wrong with the output; empty when nothing is.
std::string runStressSignal(Vst3RawHost& plugin, const Changes& settings)
{
    // As many samples as half a second at 48 kHz, whatever rate was announced.
    test::StressSignal signal(48000.0, 0.5);
    juce::AudioBuffer<float> input(4, preparedSize), output(2, preparedSize);
    auto changes = settings;
    for (int block = 0; !signal.finished(); ++block)
    {
        signal.fill(input, preparedSize, 2, 2);
        if (plugin.process(preparedSize, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                           output.getArrayOfWritePointers(), changes) != Steinberg::kResultTrue)
            return "block " + std::to_string(block) + " was refused";
        changes.clear();
        if (const auto fault = test::findOutputFault(output, 2, preparedSize); !fault.empty())
            return "block " + std::to_string(block) + ": " + fault;
    }
    return {};
}

class Vst3AnnouncedRates : public ::testing::TestWithParam<std::tuple<RateCase, SettingsCase>>
{
};
} // namespace

// A rate outside the supported range is refused; a host that activates and
// processes regardless gets the plug-in as the last setup it accepted left it
// (here none: the wrapper's own default of 44.1 kHz), never one prepared for
// the refused rate.
TEST_P(Vst3AnnouncedRates, AreRefusedOutsideTheSupportedRangeAndNeverBreakTheOutput)
{
    const auto& [rateCase, settingsCase] = GetParam();
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;

    EXPECT_EQ(plugin.prepareRegardless(rateCase.rate, preparedSize, true),
              rateCase.supported ? Steinberg::kResultTrue : Steinberg::kResultFalse);
    EXPECT_EQ(runStressSignal(plugin, changesOf(settingsCase.settings)), "");
}

INSTANTIATE_TEST_SUITE_P(EveryRate, Vst3AnnouncedRates,
                         ::testing::Combine(::testing::ValuesIn(rateCases), ::testing::ValuesIn(settingsCases)),
                         [](const auto& testInfo) {
                             return std::string(std::get<0>(testInfo.param).name) + "_" +
                                    std::get<1>(testInfo.param).name;
                         });

// A host that announces a huge maximum block size gets the plug-in prepared for
// the largest block it prepares for: activation succeeds (an announcement of
// INT_MAX samples used to fail to allocate), and blocks of any length sound
// exactly as they do in an instance prepared for that largest block.
TEST(Vst3AnnouncedBlockSizes, HugeMaximaSoundAsTheLargestPreparedBlock)
{
    constexpr double sampleRate = 48000.0;
    constexpr int largestPrepared = quorin::HostLimits::largestPreparedBlock;
    constexpr int length = 4 * largestPrepared;
    Vst3RawHost reference(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(reference.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(reference.prepare(sampleRate, largestPrepared, true));

    juce::AudioBuffer<float> input(4, length), referenceOutput(2, length), output(2, length);
    test::StressSignal(sampleRate, 1.0).fill(input, length, 2, 2);
    const auto settings = changesOf({{"wow", 1.0f}, {"WowBypass", 1.0f}, {"phase", 1.0f}, {"PhaseBypass", 1.0f}});
    for (int start = 0; start < length; start += largestPrepared)
    {
        float* mainIn[]{input.getWritePointer(0, start), input.getWritePointer(1, start)};
        float* sidechainIn[]{input.getWritePointer(2, start), input.getWritePointer(3, start)};
        float* mainOut[]{referenceOutput.getWritePointer(0, start), referenceOutput.getWritePointer(1, start)};
        ASSERT_EQ(reference.process(largestPrepared, mainIn, sidechainIn, mainOut, start == 0 ? settings : Changes{}),
                  Steinberg::kResultTrue);
    }

    for (const auto announced : {65536, INT_MAX})
    {
        SCOPED_TRACE("announced " + std::to_string(announced));
        Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
        ASSERT_TRUE(plugin.prepare(sampleRate, announced, true));
        ASSERT_EQ(plugin.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                 output.getArrayOfWritePointers(), settings),
                  Steinberg::kResultTrue);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(output.getSample(channel, i), referenceOutput.getSample(channel, i))
                    << "channel " << channel << " sample " << i;
    }
}

// A block length no host can mean (negative, or more samples than any buffer a
// host really has) is refused, and nothing is read or written: the buffers
// handed in are a single prepared block, so a read or write past them fails
// under AddressSanitizer. The plug-in goes on as before with the next block.
TEST(Vst3BlockLengths, ImpossibleLengthsAreRefusedWithNothingReadOrWritten)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(48000.0, preparedSize, true));

    juce::AudioBuffer<float> input(4, preparedSize), output(2, preparedSize);
    test::StressSignal signal(48000.0, 1.0);
    constexpr float untouched = 0.25f;
    for (const auto length : {-1, -512, -5000, INT_MIN, 1 << 21, INT_MAX})
    {
        SCOPED_TRACE("length " + std::to_string(length));
        signal.fill(input, preparedSize, 2, 2);
        output.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(output.getWritePointer(channel), untouched, preparedSize);

        EXPECT_EQ(plugin.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                 output.getArrayOfWritePointers(), {}),
                  Steinberg::kResultFalse);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(juce::FloatVectorOperations::findMinAndMax(output.getReadPointer(channel), preparedSize),
                      juce::Range<float>(untouched, untouched));

        ASSERT_EQ(plugin.process(preparedSize, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                 output.getArrayOfWritePointers(), {}),
                  Steinberg::kResultTrue);
        EXPECT_EQ(test::findOutputFault(output, 2, preparedSize), "");
    }
}
