// The processor as JUCE's own hosting drives it (the standalone application, a
// host built on JUCE), where prepareToPlay cannot refuse what it is given: a
// sample rate outside the supported range leaves it unprepared, handing its
// input through unchanged, and a huge announced block size costs no more than
// the largest block it prepares for.

#include "plugin/HostLimits.h"
#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace
{
constexpr int blockSize = 512;

// Sends `numBlocks` blocks of the stress signal (without denormal input, which
// an unprepared processor hands on as it comes) and gives the first block that
// came out other than it went in, or "" when all of them came out unchanged.
std::string firstChangedBlock(Template01AudioProcessor& processor, int numBlocks)
{
    test::StressSignal signal(48000.0, 1.0, false);
    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        signal.fill(buffer, blockSize, 2, 2);
        const juce::AudioBuffer<float> input(buffer);
        processor.processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (buffer.getSample(channel, i) != input.getSample(channel, i))
                    return "block " + std::to_string(block) + " channel " + std::to_string(channel) + " sample " +
                           std::to_string(i);
    }
    return {};
}
} // namespace

// Fresh, and after a good preparation, an unsupported rate leaves the input as
// it is (no hang, no NaN, nothing loud); preparing at a supported rate again
// brings the effect back.
TEST(ProcessorHostAnnouncements, UnsupportedRatesHandTheInputThroughUnchanged)
{
    const double unsupported[] = {0.0,
                                  1.0,
                                  5.0,
                                  100.0,
                                  1000.0,
                                  quorin::HostLimits::lowestSampleRate - 1.0,
                                  quorin::HostLimits::highestSampleRate + 1.0,
                                  2.0e6,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -48000.0,
                                  1.0e12};
    for (const auto rate : unsupported)
    {
        SCOPED_TRACE("rate " + std::to_string(rate));
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
        test::applySettings(processor, test::everyModuleAtFullAmount());

        processor.prepareToPlay(rate, blockSize);
        EXPECT_EQ(firstChangedBlock(processor, 8), "");
        EXPECT_EQ(processor.getLatencySamples(), 0) << "the input is handed on undelayed";

        processor.prepareToPlay(48000.0, blockSize);
        EXPECT_NE(firstChangedBlock(processor, 1), "") << "the effect runs again";

        processor.prepareToPlay(rate, blockSize);
        EXPECT_EQ(firstChangedBlock(processor, 8), "");
        EXPECT_EQ(processor.getLatencySamples(), 0);
    }
}

// An announced maximum of any size prepares the processor for at most the
// largest prepared block (INT_MAX used to fail to allocate), and a block of
// the announced size runs in pieces of it, sounding exactly as in a processor
// prepared for that largest block.
TEST(ProcessorHostAnnouncements, HugeAnnouncedBlockSizesSoundAsTheLargestPreparedBlock)
{
    constexpr double sampleRate = 48000.0;
    constexpr int length = 65536;
    juce::AudioBuffer<float> input(4, length);
    test::StressSignal(sampleRate, 2.0).fill(input, length, 2, 2);

    const auto render = [&](int announced)
    {
        Template01AudioProcessor processor;
        test::applySettings(processor, {{"wow", 1.0f}, {"WowBypass", 1.0f}, {"phase", 1.0f}, {"PhaseBypass", 1.0f}});
        processor.prepareToPlay(sampleRate, announced);
        juce::AudioBuffer<float> buffer(input);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        return buffer;
    };

    const auto reference = render(quorin::HostLimits::largestPreparedBlock);
    EXPECT_EQ(test::findOutputFault(reference, 2, length), "");
    for (const auto announced : {length, INT_MAX})
    {
        SCOPED_TRACE("announced " + std::to_string(announced));
        const auto output = render(announced);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(output.getSample(channel, i), reference.getSample(channel, i))
                    << "channel " << channel << " sample " << i;
    }
}
