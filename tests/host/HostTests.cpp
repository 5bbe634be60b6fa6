#include "PluginHost.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostedPlugin : public ::testing::TestWithParam<host::Format>
{
protected:
    void SetUp() override
    {
        plugin = host::loadPlugin(GetParam(), sampleRate, blockSize);
        ASSERT_NE(plugin, nullptr) << host::bundlePath(GetParam());
    }

    juce::AudioProcessorParameter* findParameter(const juce::String& name)
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName(100) == name)
                return parameter;
        return nullptr;
    }

    // Runs `blocks` blocks of a 440 Hz sine on the main bus (and a 60 Hz
    // square on the side-chain when it is on) and returns the output's RMS.
    double runSine(int blocks, bool sidechainOn)
    {
        const auto channels = std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        const auto mainChannels = plugin->getMainBusNumInputChannels();
        juce::AudioBuffer<float> buffer(channels, blockSize);
        juce::MidiBuffer midi;
        double sum = 0.0;
        long count = 0;
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = (block * blockSize + i) / sampleRate;
                for (int c = 0; c < mainChannels; ++c)
                    buffer.setSample(c, i, 0.25f * (float)std::sin(2.0 * M_PI * 440.0 * t));
                if (sidechainOn)
                    for (int c = mainChannels; c < channels; ++c)
                        buffer.setSample(c, i, std::sin(2.0 * M_PI * 60.0 * t) > 0 ? 0.9f : -0.9f);
            }
            plugin->processBlock(buffer, midi);
            for (int c = 0; c < plugin->getTotalNumOutputChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto sample = buffer.getSample(c, i);
                    EXPECT_TRUE(std::isfinite(sample));
                    sum += sample * sample;
                    ++count;
                }
        }
        return std::sqrt(sum / (double)std::max(count, 1L));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P(HostedPlugin, ExposesEveryParameterWithItsNameAndDefaultText)
{
    EXPECT_EQ(plugin->getName(), "Vornalt 2");

    // 125 of our own; each wrapper adds its bypass.
    EXPECT_EQ(plugin->getParameters().size(), 126);

    struct Case
    {
        const char* name;
        const char* defaultText;
    };
    const Case cases[] = {{"Input Gain", "0"}, {"Mix", "50.0"}, {"Output", "-6.0"}, {"oversampling", "x1"}};
    for (const auto& c : cases)
    {
        auto* parameter = findParameter(c.name);
        ASSERT_NE(parameter, nullptr) << c.name;
        // LV2 carries no value texts; the host formats the number itself.
        if (GetParam() == host::Format::vst3)
        {
            EXPECT_EQ(parameter->getText(parameter->getDefaultValue(), 100), c.defaultText) << c.name;
        }
    }
}

TEST_P(HostedPlugin, ProcessesAudioWithAndWithoutASidechain)
{
    plugin->enableAllBuses();
    plugin->prepareToPlay(sampleRate, blockSize);
    const auto withSidechain = runSine(100, true);
    EXPECT_GT(withSidechain, 0.01);

    auto layout = plugin->getBusesLayout();
    if (layout.inputBuses.size() > 1)
    {
        plugin->releaseResources();
        layout.inputBuses.getReference(1) = juce::AudioChannelSet::disabled();
        if (plugin->setBusesLayout(layout))
        {
            plugin->prepareToPlay(sampleRate, blockSize);
            EXPECT_GT(runSine(100, false), 0.01);
        }
    }
    plugin->releaseResources();
}

TEST_P(HostedPlugin, ReportsTheConstantLatency)
{
    plugin->prepareToPlay(sampleRate, blockSize);
    runSine(1, false);
    // The wrapper tells the host of a new latency by a message of its own: the x16 oversampler's 66
    // samples and the step of the control grid the output goes out late by.
    EXPECT_TRUE(test::deliverMessagesUntil([this] { return plugin->getLatencySamples() == 98; }));
    EXPECT_EQ(plugin->getLatencySamples(), 98);
    plugin->releaseResources();
}

TEST_P(HostedPlugin, RestoresItsStateThroughTheHostInterface)
{
    auto* input = findParameter("Input Gain");
    ASSERT_NE(input, nullptr);
    // An LV2 host hands parameter changes over while the plug-in runs.
    plugin->prepareToPlay(sampleRate, blockSize);
    input->setValueNotifyingHost(0.75f);
    runSine(1, false);

    juce::MemoryBlock saved;
    plugin->getStateInformation(saved);
    juce::MemoryBlock savedAgain;
    plugin->getStateInformation(savedAgain);
    EXPECT_EQ(saved, savedAgain);

    input->setValueNotifyingHost(0.1f);
    runSine(1, false);
    juce::MemoryBlock changed;
    plugin->getStateInformation(changed);
    EXPECT_NE(changed, saved);

    // The plug-in's own state comes back byte for byte. (JUCE's LV2 host does
    // not echo restored values into its parameter objects, so we compare the
    // plug-in's state rather than the host's view of it.)
    plugin->setStateInformation(saved.getData(), (int)saved.getSize());
    juce::MemoryBlock restored;
    plugin->getStateInformation(restored);
    EXPECT_EQ(restored, saved);
    if (GetParam() == host::Format::vst3)
    {
        EXPECT_NEAR(input->getValue(), 0.75f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, ::testing::Values(host::Format::vst3, host::Format::lv2),
                         [](const testing::TestParamInfo<host::Format>& format)
                         { return format.param == host::Format::vst3 ? "VST3" : "LV2"; });
