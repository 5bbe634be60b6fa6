// The host's Bypass switched on and off while audio plays (support/BypassSwitches.h): the
// processor glides between its output and the input delayed by the latency, with no silence and
// no audio from before the switch, and without a click, at every rate, in blocks of every size,
// on mono and stereo buses.

#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/BypassSwitches.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;
namespace bypass = test::bypass;

// The run through a prepared processor, each channel of `input` in and out, the host switching
// its bypass as the schedule has it.
Channels runWithSwitches(Template01AudioProcessor& processor, const Channels& input, double sampleRate, int blockSize)
{
    const auto channels = static_cast<int>(input.size());
    processor.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    Channels output(input.size(), std::vector<float>(bypass::runLength));
    bypass::runInBlocks(blockSize,
                        [&](int start, int length, bool bypassed)
                        {
                            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), channels, length);
                            for (int channel = 0; channel < channels; ++channel)
                                block.copyFrom(channel, 0, input[(size_t)channel].data() + start, length);
                            if (bypassed)
                                processor.processBlockBypassed(block, midi);
                            else
                                processor.processBlock(block, midi);
                            for (int channel = 0; channel < channels; ++channel)
                                std::copy_n(block.getReadPointer(channel), length,
                                            output[(size_t)channel].data() + start);
                        });
    return output;
}

struct Case
{
    double sampleRate;
    int blockSize;
    int channels;

    std::string describe() const
    {
        return std::to_string(static_cast<int>(sampleRate)) + " Hz, blocks of " + std::to_string(blockSize) + ", " +
               std::to_string(channels) + " channel(s)";
    }
};

const Case everyCase[]{{44100.0, 512, 2}, {48000.0, 512, 2}, {96000.0, 512, 2},
                       {48000.0, 333, 2}, {44100.0, 127, 1}, {96000.0, 1001, 1}};

// A -12 dBFS sine of 220 Hz, its phase `cycles` into its cycle, the right channel a quarter cycle
// ahead.
Channels sineFrom(double cycles, double sampleRate, int channels)
{
    Channels sine;
    for (int channel = 0; channel < channels; ++channel)
        sine.push_back(test::makeSine<float>(220.0, sampleRate, bypass::runLength, 0.25,
                                             2.0 * juce::MathConstants<double>::pi * (cycles + 0.25 * channel)));
    return sine;
}
} // namespace

// With Mix 0 the processed output is the input delayed by the latency, as the bypass is: a switch
// either way must carry on from the delayed input without a seam. Before, the first switch to the
// bypass played a latency's worth of silence, and every later one that much audio from where the
// other path had stopped, 20,000 samples back.
TEST(ProcessorBypassSwitch, CarriesOnFromTheDelayedInputAtEverySwitch)
{
    for (const auto& c : everyCase)
    {
        SCOPED_TRACE(c.describe());
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, c.channels, 0));
        test::applySettings(processor, {{"mix", 0.0f}});

        Channels noise;
        for (int channel = 0; channel < c.channels; ++channel)
            noise.push_back(test::makeNoise<float>(bypass::runLength, 7u + (std::uint32_t)channel, 0.25));
        const auto output = runWithSwitches(processor, noise, c.sampleRate, c.blockSize);

        for (int channel = 0; channel < c.channels; ++channel)
        {
            const auto seam = bypass::compareWithDelayedInput(noise[(size_t)channel], output[(size_t)channel],
                                                              processor.getLatencySamples(), 1.0e-5);
            EXPECT_EQ(seam.silent, 0) << "channel " << channel << ": " << seam;
            EXPECT_EQ(seam.off, 0) << "channel " << channel << ": " << seam;
        }
    }
}

// With the processed sound unlike the dry one (Mix 1, and the default settings), the switch
// glides from one to the other: the largest step around a switch stays that of the settled sounds,
// wherever in its cycle the sine is, on both channels. The steady bypass between the glides is the
// input delayed by the latency, bit for bit.
TEST(ProcessorBypassSwitch, GlidesWithoutAClickAtEveryPointOfTheCycle)
{
    struct Settings
    {
        const char* name;
        std::vector<test::ParameterSetting> values;
    };
    for (const auto& settings : {Settings{"mix 1", {{"mix", 1.0f}}}, Settings{"default", {}}})
        for (const auto& c : {Case{48000.0, 512, 2}, Case{44100.0, 333, 1}})
            for (int eighth = 0; eighth < 8; ++eighth)
            {
                SCOPED_TRACE(std::string(settings.name) + ", " + c.describe() + ", phase " + std::to_string(eighth) +
                             "/8");
                Template01AudioProcessor processor;
                ASSERT_TRUE(test::setMainAndSidechain(processor, c.channels, 0));
                test::applySettings(processor, settings.values);
                const auto sine = sineFrom(eighth / 8.0, c.sampleRate, c.channels);
                const auto output = runWithSwitches(processor, sine, c.sampleRate, c.blockSize);
                for (int channel = 0; channel < c.channels; ++channel)
                {
                    EXPECT_EQ(
                        bypass::samplesOffTheDelayedInputInSteadyBypass(sine[(size_t)channel], output[(size_t)channel],
                                                                        processor.getLatencySamples(), c.sampleRate),
                        0)
                        << "channel " << channel;
                    EXPECT_TRUE(test::isCleanSignal(output[(size_t)channel].data(), bypass::runLength));
                    EXPECT_LT(bypass::largestSwitchStepRatio(output[(size_t)channel], c.sampleRate), 1.2)
                        << "channel " << channel;
                }
            }
}

// The engine runs under the host's bypass, and the glide takes nothing from the heap: no block
// allocates, switched or not.
TEST(ProcessorBypassSwitch, AllocatesNothingAtTheSwitches)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 0));
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    const auto sine = test::makeSine<float>(220.0, 48000.0, 512, 0.25);
    for (int block = 0; block < 64; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom(channel, 0, sine.data(), 512);
        test::AllocationCounter counter;
        if ((block / 4) % 2 == 1)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
        ASSERT_EQ(counter.count(), 0u) << "block " << block;
    }
}
