// The processor driven as hosts drive it, at the edges: every common sample
// rate and block size, mono and stereo, with and without a side-chain, every
// module at full amount at every oversampling factor, preparation cycles,
// hostile session chunks, the host's bypass, and the audio thread's
// allocation discipline.

#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace
{
void setOversampling(Template01AudioProcessor& processor, int index)
{
    processor.apvts.getParameter("oversampling")->setValueNotifyingHost(test::oversamplingIndexNormalised(index));
}

class ProcessorAtSampleRate : public ::testing::TestWithParam<double>
{
};
} // namespace

// The whole grid of block sizes and layouts at one sample rate, every module
// at full amount so that every stage runs.
TEST_P(ProcessorAtSampleRate, StaysCleanAndBoundedForEveryBlockSizeAndLayout)
{
    Template01AudioProcessor processor;
    test::applySettings(processor, test::everyModuleAtFullAmount());
    for (const auto blockPlan : test::everyBlockPlan)
        for (const auto layout : test::everyBusLayout)
        {
            const test::GridCase gridCase{GetParam(), blockPlan, layout};
            const auto result = test::runGridCase(processor, gridCase, 0.25);
            ASSERT_TRUE(result.layoutAccepted) << gridCase.describe();
            EXPECT_EQ(result.run.fault, "") << gridCase.describe();
        }
}

INSTANTIATE_TEST_SUITE_P(CommonRates, ProcessorAtSampleRate,
                         ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                         [](const auto& testInfo) { return std::to_string(static_cast<int>(testInfo.param)); });

TEST(ProcessorRobustness, EveryModuleAtFullAmountStaysCleanAtEveryOversamplingFactor)
{
    for (const auto rate : {44100.0, 96000.0, 192000.0})
        for (int factor = 0; factor < 4; ++factor)
        {
            Template01AudioProcessor processor;
            test::applySettings(processor, test::everyModuleAtFullAmount());
            setOversampling(processor, factor);
            const auto result = test::runGridCase(processor, {rate, 512, {2, 2}}, 0.5);
            ASSERT_TRUE(result.layoutAccepted);
            EXPECT_EQ(result.run.fault, "") << rate << " Hz, factor index " << factor;
        }
}

// Preparations as hosts make them: released and prepared again, a new rate or
// block size between two blocks without a release, the same values again (as
// on a side-chain connection). Every block must stay clean and the reported
// latency must not move.
TEST(ProcessorRobustness, SurvivesPreparationCyclesAndRateChangesBetweenBlocks)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
    test::applySettings(processor, test::everyModuleAtFullAmount());

    struct Step
    {
        double rate;
        int blockSize;
        bool releaseFirst;
    };
    const Step steps[] = {{48000.0, 512, false}, {48000.0, 512, true},    {96000.0, 512, false},
                          {44100.0, 64, true},   {192000.0, 4096, false}, {44100.0, 4096, false},
                          {88200.0, 1, true},    {48000.0, 1024, false},  {48000.0, 1024, false}};

    int latency = -1;
    for (const auto& step : steps)
    {
        if (step.releaseFirst)
            processor.releaseResources();
        processor.prepareToPlay(step.rate, step.blockSize);
        if (latency < 0)
            latency = processor.getLatencySamples();
        EXPECT_EQ(processor.getLatencySamples(), latency);

        const auto result =
            test::runStressSignal(processor, step.rate, test::BlockSizes(0, step.blockSize), step.blockSize, 0.1);
        EXPECT_EQ(result.fault, "") << step.rate << " Hz, block " << step.blockSize;
    }

    // Blocks after a release are processed with the old preparation.
    processor.releaseResources();
    EXPECT_EQ(test::runStressSignal(processor, 48000.0, test::BlockSizes(0, 1024), 1024, 0.1).fault, "");
}

TEST(ProcessorRobustness, PassesEveryBlockSizeThroughBeforeAnyPreparation)
{
    for (const auto layout : test::everyBusLayout)
    {
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, layout.mainChannels, layout.sideChannels));
        for (const auto blockSize : {0, 1, 512, 8192})
        {
            juce::AudioBuffer<float> buffer(layout.mainChannels + layout.sideChannels, blockSize);
            test::StressSignal signal(48000.0, 1.0);
            signal.fill(buffer, blockSize, layout.mainChannels, layout.sideChannels);
            const juce::AudioBuffer<float> input(buffer);
            juce::MidiBuffer midi;
            processor.processBlock(buffer, midi);
            for (int channel = 0; channel < layout.mainChannels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i))
                        << test::GridCase{48000.0, blockSize, layout}.describe();
        }
    }
}

// The one allocation the audio thread may make is in the block in which the
// oversampling factor changes: that block prepares the saturation stage for
// the new rate (as does the first block after a preparation). Every other
// block, at every factor and with every module on, allocates nothing, also
// while every other parameter is automated on the audio thread itself (as
// VST3 hosts deliver automation).
TEST(ProcessorRobustness, AllocatesNothingWithEveryModuleOnAtEveryFactor)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
    test::applySettings(processor, test::everyModuleAtFullAmount());
    processor.prepareToPlay(48000.0, 512);

    // Sized by setSize, which reserves a few bytes more than the constructor does for the same
    // size: the blocks of changing size below then never make the test's own buffer reallocate.
    juce::AudioBuffer<float> buffer;
    buffer.setSize(4, 512);
    juce::MidiBuffer midi;
    test::StressSignal signal(48000.0, 1000.0);
    test::BlockSizes sizes(0, 512);
    const auto runBlockOf = [&](int numSamples)
    {
        buffer.setSize(4, numSamples, false, false, true);
        signal.fill(buffer, numSamples, 2, 2);
        processor.processBlock(buffer, midi);
    };
    const auto runBlock = [&] { runBlockOf(sizes.next()); };

    auto& parameters = processor.getParameters();
    auto* oversampling = processor.apvts.getParameter("oversampling");
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);

    for (const auto factor : {0, 1, 2, 3, 1, 0})
    {
        setOversampling(processor, factor);
        // The allowed exception: the factor changes in this block, which is long enough for the
        // engine to run whatever was gathered before it.
        runBlockOf(512);

        test::AllocationCounter counter;
        for (int block = 0; block < 40; ++block)
            runBlock();
        EXPECT_EQ(counter.count(), 0u) << "steady state at factor index " << factor;

        for (int block = 0; block < 40; ++block)
        {
            for (auto* parameter : parameters)
                if (parameter != oversampling)
                    parameter->setValueNotifyingHost(anyValue(random));
            runBlock();
        }
        EXPECT_EQ(counter.count(), 0u) << "automation at factor index " << factor;
        test::applySettings(processor, test::everyModuleAtFullAmount());
    }
}

// A session chunk that parses but carries values no host would write. Values
// that are not finite numbers give the parameter its default; numbers far
// outside a range and text (read as 0) end up inside the range. The audio must
// stay clean (the loudness of extreme but valid settings is not bounded here).
TEST(ProcessorRobustness, RestoresHostileParameterValuesIntoTheirRanges)
{
    struct Case
    {
        const char* text;
        bool givesDefault;
    };
    const Case cases[] = {{"nan", true},    {"-nan", true},   {"inf", true},  {"-inf", true}, {"1e39", false},
                          {"-1e39", false}, {"1e300", false}, {"abc", false}, {"", false},    {"0x7fffffff", false}};

    for (const auto& c : cases)
    {
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));

        juce::XmlElement xml("quorinVornaltParameters");
        for (auto* parameter : processor.getParameters())
        {
            auto* param = xml.createNewChildElement("PARAM");
            param->setAttribute("id", dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID);
            param->setAttribute("value", c.text);
        }
        auto* nonAudio = xml.createNewChildElement("NonAudioParameters");
        for (const auto* property : {"soloNode", "selectedFilter", "selectedFilters", "selectedTab"})
            nonAudio->setAttribute(property, c.text);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(xml, chunk);

        processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

        for (auto* parameter : processor.getParameters())
        {
            const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID;
            const auto value = processor.apvts.getRawParameterValue(id)->load();
            const auto range = processor.apvts.getParameterRange(id);
            ASSERT_TRUE(std::isfinite(value)) << id << " from \"" << c.text << "\"";
            EXPECT_GE(value, range.start) << id << " from \"" << c.text << "\"";
            EXPECT_LE(value, range.end) << id << " from \"" << c.text << "\"";
            if (c.givesDefault)
            {
                EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << id << " from \"" << c.text << "\"";
            }
        }

        processor.prepareToPlay(48000.0, 512);
        const auto result = test::runStressSignal(processor, 48000.0, test::BlockSizes(512, 512), 512, 0.25,
                                                  std::numeric_limits<float>::max());
        EXPECT_EQ(result.fault, "") << "from \"" << c.text << "\"";
    }
}

// The host's bypass keeps the reported latency: a bypassed instance hands its
// input on as late as a processing one, so a host that delays the other
// tracks by that latency keeps them in time. Before any preparation the input
// passes straight through.
TEST(ProcessorRobustness, BypassedBlocksKeepTheReportedLatency)
{
    for (const auto channels : {1, 2})
    {
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, channels, 0));
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> unprepared(channels, 64);
        unprepared.clear();
        unprepared.setSample(0, 5, 1.0f);
        processor.processBlockBypassed(unprepared, midi);
        EXPECT_EQ(unprepared.getSample(0, 5), 1.0f);

        processor.prepareToPlay(48000.0, 64);
        const auto latency = processor.getLatencySamples();
        ASSERT_GT(latency, 0);

        std::vector<float> output;
        juce::AudioBuffer<float> buffer(channels, 64);
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            if (block == 0)
                for (int channel = 0; channel < channels; ++channel)
                    buffer.setSample(channel, 10, 1.0f);
            processor.processBlockBypassed(buffer, midi);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < 64; ++i)
                    if (channel == 0)
                        output.push_back(buffer.getSample(channel, i));
                    else
                        ASSERT_EQ(buffer.getSample(channel, i), output[(size_t)(block * 64 + i)]);
        }
        for (size_t i = 0; i < output.size(); ++i)
            EXPECT_EQ(output[i], i == static_cast<size_t>(10 + latency) ? 1.0f : 0.0f) << i;
    }
}

// A player may hand over fewer channels than the buses have: JUCE's Standalone on a device it
// opened at 0 Hz sends blocks of 0 channels and 512 samples without preparing, and a host may send
// one channel for a stereo layout. Every channel is its own array of exactly the block's length, so
// that a read or write past the buffer is a fault the sanitizers see. The processor works on the
// channels there are, prepared or not, through its effect and the host's bypass: unprepared they
// pass through unchanged, prepared they come out finite.
TEST(ProcessorRobustness, WorksOnlyOnTheChannelsABufferHolds)
{
    constexpr int numSamples = 512;
    for (const auto layout : test::everyBusLayout)
        for (const auto prepared : {false, true})
            for (const auto bypassed : {false, true})
                for (int held = 0; held < layout.mainChannels + layout.sideChannels; ++held)
                {
                    SCOPED_TRACE(testing::Message()
                                 << layout.mainChannels << " main and " << layout.sideChannels
                                 << " side-chain channels, " << held << " held"
                                 << (prepared ? ", prepared" : ", unprepared") << (bypassed ? ", bypassed" : ""));
                    Template01AudioProcessor processor;
                    ASSERT_TRUE(test::setMainAndSidechain(processor, layout.mainChannels, layout.sideChannels));
                    if (prepared)
                        processor.prepareToPlay(48000.0, numSamples);

                    std::vector<std::vector<float>> channels(static_cast<size_t>(held));
                    std::vector<float*> pointers;
                    pointers.reserve(4);
                    for (auto& channel : channels)
                    {
                        channel.resize(numSamples);
                        for (int i = 0; i < numSamples; ++i)
                            channel[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
                        pointers.push_back(channel.data());
                    }
                    const auto input = channels;

                    juce::AudioBuffer<float> buffer(pointers.data(), held, numSamples);
                    juce::MidiBuffer midi;
                    for (int block = 0; block < 4; ++block)
                    {
                        if (bypassed)
                            processor.processBlockBypassed(buffer, midi);
                        else
                            processor.processBlock(buffer, midi);
                    }

                    for (size_t channel = 0; channel < channels.size(); ++channel)
                        for (size_t i = 0; i < static_cast<size_t>(numSamples); ++i)
                        {
                            const auto sample = channels[channel][i];
                            ASSERT_TRUE(std::isfinite(sample)) << "channel " << channel << ", sample " << i;
                            if (!prepared)
                            {
                                ASSERT_EQ(sample, input[channel][i]) << "channel " << channel << ", sample " << i;
                            }
                        }
                }
}
