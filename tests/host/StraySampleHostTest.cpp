// One stray sample (NaN, an infinity, an absurd 1e30) on the main input or the
// side-chain of the built VST3 and LV2, with each module on alone and with
// every module on. Each row gets an instance and a twin without the stray
// sample; the strays follow one another on the same pair, so each row also
// shows that the instance came back by itself, without a reset or a new
// preparation.

#include "PluginHost.h"
#include "support/StraySamples.h"

#include <gtest/gtest.h>

namespace
{
using host::Format;
using test::InputBus;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Row = std::tuple<Format, test::ModuleSwitching>;

class StraySampleHosted : public ::testing::TestWithParam<Row>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        const auto& [format, module] = GetParam();
        auto plugin = host::loadPlugin(format, sampleRate, blockSize);
        if (plugin == nullptr)
            return plugin;
        // JUCE's LV2 host keeps the ports the bundle declares: stereo, with a
        // stereo side-chain, which is the layout asked for here.
        test::setMainAndSidechain(*plugin, 2, 2);
        host::apply(*plugin, format, module.settings);
        plugin->prepareToPlay(sampleRate, blockSize);
        return plugin;
    }
};
} // namespace

TEST_P(StraySampleHosted, NeverReachesTheStateOfAnyModule)
{
    const auto plugin = load();
    const auto twin = load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(twin, nullptr);
    ASSERT_EQ(plugin->getTotalNumInputChannels(), 4) << "stereo main bus and side-chain";

    test::TwinRun run(*plugin, *twin, sampleRate, blockSize);
    run.run(0.3);
    for (const auto bus : {InputBus::main, InputBus::sidechain})
        for (const auto& stray : test::everyStraySample())
        {
            const auto recovery = run.strayAndRecover(stray, bus);
            EXPECT_EQ(recovery.brokenRule(stray), "") << stray.name << " on the " << test::describe(bus);
        }
    plugin->releaseResources();
    twin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, StraySampleHosted,
                         ::testing::Combine(::testing::Values(Format::vst3, Format::lv2),
                                            ::testing::ValuesIn(test::eachModuleAloneAndEveryModuleOn())),
                         [](const auto& testInfo)
                         {
                             auto name = std::string(std::get<0>(testInfo.param) == Format::vst3 ? "VST3" : "LV2") +
                                         "_" + std::get<1>(testInfo.param).name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });
