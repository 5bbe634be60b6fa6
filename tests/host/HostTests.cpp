#include "PluginHost.h"
#include <gtest/gtest.h>

class HostLoad : public ::testing::TestWithParam<host::Format>
{
};

TEST_P(HostLoad, LoadsTheBuiltBundle)
{
    auto plugin = host::loadPlugin(GetParam(), 48000.0, 512);
    ASSERT_NE(plugin, nullptr) << host::bundlePath(GetParam());
    EXPECT_EQ(plugin->getName(), "Vornalt 2");
}

INSTANTIATE_TEST_SUITE_P(Formats, HostLoad, ::testing::Values(host::Format::vst3, host::Format::lv2),
                         [](const auto& info) { return info.param == host::Format::vst3 ? "VST3" : "LV2"; });
