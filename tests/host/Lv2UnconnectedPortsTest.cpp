/*
 * Drives the built LV2 through the raw host with only its first two inputs and both outputs
 * connected, feeding a sine for 200 blocks and checking that every output sample is finite and
 * some signal comes out. Buffers owns the zeroed channel blocks whose pointers the plug-in reads
 * and writes at each run, so it must outlive every run.
 */
#include "Lv2RawHost.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Buffers
{
    std::vector<std::vector<float>> channels;

    explicit Buffers(size_t count)
        : channels(count, std::vector<float>(blockSize, 0.0f))
    {
    }
};

void fillSine(std::vector<float>& channel, int blockIndex)
{
    for (int i = 0; i < blockSize; ++i)
        channel[(size_t)i] = 0.5f * (float)std::sin(2.0 * M_PI * 440.0 * (blockIndex * blockSize + i) / sampleRate);
}
} // namespace

// Some hosts leave the side-chain ports of an LV2 plug-in unconnected. The
// plug-in must then run as with a silent side-chain, not read a null pointer.
TEST(Lv2Ports, RunsWithTheSidechainPortsLeftUnconnected)
{
    host::Lv2RawHost lv2(host::bundlePath(host::Format::lv2).toStdString(), VORNALT_LV2_URI, sampleRate, blockSize);
    ASSERT_TRUE(lv2.isLoaded());

    std::vector<host::Lv2RawHost::AudioPort> inputs, outputs;
    // Each list keeps the bundle's port order, so the first two inputs are taken to be the main
    // pair.
    for (const auto& port : lv2.getAudioPorts())
        (port.isInput ? inputs : outputs).push_back(port);
    ASSERT_EQ(inputs.size(), 4u) << "two main and two side-chain inputs";
    ASSERT_EQ(outputs.size(), 2u);

    Buffers in(2), out(2);
    for (size_t c = 0; c < 2; ++c)
    {
        lv2.connect(inputs[c].index, in.channels[c].data());
        lv2.connect(outputs[c].index, out.channels[c].data());
    }
    // inputs[2] and inputs[3], the side-chain, stay unconnected.

    lv2.activate();
    double energy = 0.0;
    // 200 blocks of 256 samples are 51200 samples, just over a second at 48 kHz.
    for (int block = 0; block < 200; ++block)
    {
        for (auto& channel : in.channels)
            fillSine(channel, block);
        lv2.run(blockSize);
        for (const auto& channel : out.channels)
            for (auto sample : channel)
            {
                ASSERT_TRUE(std::isfinite(sample));
                energy += sample * sample;
            }
    }
    EXPECT_GT(energy, 0.0) << "the main signal still comes through";
}
